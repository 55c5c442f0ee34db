/*
 * Turns what the kernel gives the serial reader and modem watcher into data, marks, lines and
 * changes. ParmrkDecoder strips PARMRK escapes from raw bytes, and LineSplitter cuts the decoded
 * data into device lines. modemChanges and lineErrors compare two successive snapshots of levels
 * and counters. The decoder and splitter keep state between feeds, so an escape or line split
 * across reads is finished on the next call, and reset drops that state.
 */
#include "SerialStream.h"

ParmrkDecoder::Result ParmrkDecoder::feed(QByteArrayView bytes) {
    Result result;
    // Output never exceeds input, since decoding only removes escape bytes.
    result.data.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        switch (m_state) {
        case State::Plain:
            if (b == 0xFF)
                m_state = State::AfterFf;
            else
                result.data.append(c);
            break;
        case State::AfterFf:
            if (b == 0x00) {
                m_state = State::AfterFf00;
            } else {
                // FF FF is a data byte FF; anything else cannot come from the line discipline, so
                // both bytes are taken as data rather than guessed at.
                result.data.append(char(0xFF));
                if (b != 0xFF)
                    result.data.append(c);
                m_state = State::Plain;
            }
            break;
        case State::AfterFf00:
            if (b == 0x00) {
                // FF 00 00 yields a break mark and no data byte.
                result.marks.append(Mark::Break);
            } else {
                // The character is kept: the impulse interface's byte still marks an impulse.
                result.marks.append(Mark::BadCharacter);
                result.data.append(c);
            }
            m_state = State::Plain;
            break;
        }
    }
    return result;
}

QList<LineSplitter::Piece> LineSplitter::feed(QByteArrayView bytes) {
    QList<Piece> result;
    qsizetype from = 0;
    while (from < bytes.size()) {
        const qsizetype lf = bytes.indexOf('\n', from);
        // The piece runs up to the next line feed, or to the end of the buffer when there is none.
        const QByteArrayView piece = bytes.sliced(from, (lf < 0 ? bytes.size() : lf) - from);
        if (!m_discarding) {
            // Say 200 bytes are pending and 60 arrive: 260 exceeds 256, so one dropped piece is
            // reported, and later pieces are skipped until a line feed.
            if (m_pending.size() + piece.size() > maxLine) {
                result.append(Piece{true, {}});
                m_pending.clear();
                m_discarding = true;
            } else {
                m_pending.append(piece);
            }
        }
        // Without a line feed the partial line stays in m_pending for the next feed.
        if (lf < 0)
            break;
        if (!m_discarding) {
            if (m_pending.endsWith('\r'))
                m_pending.chop(1);
            result.append(Piece{false, m_pending});
        }
        // A line feed ends both a kept line and a discarded one, so the following line starts
        // empty and is kept again.
        m_pending.clear();
        m_discarding = false;
        from = lf + 1;
    }
    return result;
}

void LineSplitter::reset() {
    m_pending.clear();
    m_discarding = false;
}

QList<ModemChange> modemChanges(const ModemSnapshot &before, const ModemSnapshot &after) {
    QList<ModemChange> changes;
    for (int i = 0; i < modemLineCount; ++i) {
        const auto line = static_cast<ModemLine>(i);
        const bool level = after.levels[i];
        // A changed level reports once and skips the counter check for that line.
        if (level != before.levels[i]) {
            changes.append(ModemChange{line, level});
            continue;
        }
        // Counters wrap; the unsigned difference stays right across the wrap.
        if (before.edges && after.edges && (*after.edges)[i] - (*before.edges)[i] != 0) {
            changes.append(ModemChange{line, !level});
            changes.append(ModemChange{line, level});
        }
    }
    return changes;
}

QList<LineError> lineErrors(const QList<ParmrkDecoder::Mark> &marks,
                            const std::optional<LineErrorCounts> &before,
                            const std::optional<LineErrorCounts> &after) {
    const bool counted = before && after;
    // One decision for the whole read: every bad character of this read gets the same class.
    const bool parityOnly = counted && after->parity != before->parity && after->frame == before->frame;
    QList<LineError> errors;
    for (const auto mark : marks) {
        if (mark == ParmrkDecoder::Mark::Break)
            errors.append(LineError::Break);
        else
            errors.append(parityOnly ? LineError::Parity : LineError::Framing);
    }
    // Overruns come only from counters, so they follow all the marks.
    if (counted) {
        if (after->overrun != before->overrun)
            errors.append(LineError::Overrun);
        if (after->bufferOverrun != before->bufferOverrun)
            errors.append(LineError::BufferOverflow);
    }
    return errors;
}
