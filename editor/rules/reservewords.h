#pragma once

#include <QString>
#include <QtGlobal>

#include <array>

// One configured word and the colour value it is shown in.
struct ReserveWord {
    QString Word;
    qint32 Color = 0;
};

// The words of the section "Words" of config.ini, in file order. Only the
// first ReserveWordCount records are in use.
struct ReserveWordTable {
    static constexpr int Capacity = 100;
    std::array<ReserveWord, Capacity> ReserveWords;
    int ReserveWordCount = 0;
};

// Fills the table from programDir + "config.ini" (programDir ends with "/").
// A missing file or section gives an empty table. A value that is no colour
// text ends the load at its key, the keys before it staying loaded. Keys
// past the capacity are left out. Returns the message to show the user, or a
// null string when there is none.
QString LoadReserveWords(const QString &programDir, ReserveWordTable *table);
