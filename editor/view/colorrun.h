#pragma once

#include <QColor>
#include <QStringView>

#include <functional>
#include <vector>

// Characters [start, start + length) of a text given to a line colouring are
// drawn in color.
struct ColorRun {
    qsizetype start = 0;
    qsizetype length = 0;
    QColor color;
};

// Fills *runs (empty when called) with the coloured runs of text, in order,
// not overlapping.
using LineColoring = std::function<void(QStringView text, std::vector<ColorRun> *runs)>;
