#pragma once

// The lines of a text buffer as a list, to compare with what a test expects.

#include "textbuffer.h"

#include <QStringList>

inline QStringList linesOf(const TextBuffer &buffer)
{
    QStringList lines;
    for (qsizetype i = 0; i < buffer.lineCount(); ++i)
        lines.append(buffer.line(i));
    return lines;
}
