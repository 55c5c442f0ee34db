#pragma once

// Where a round stands.
enum Zeitzustand { Bereit = 0, Laeuft = 1, Jurystopp = 2, ImZiel = 3 };
