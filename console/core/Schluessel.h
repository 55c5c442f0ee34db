#pragma once

#include <QString>

class ConsoleContext;

// Runs the judging mode's key builder on the result being entered, with the current starter's
// first round and the allowed time, and writes its results back into the entry. False with the
// builder's message when a text cannot be read; nothing is changed then.
bool schluesselBilden(ConsoleContext &console, QString *error);
