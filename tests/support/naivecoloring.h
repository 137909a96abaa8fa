#pragma once

// The colouring rule worked out the plain way, as the oracle of the word
// matcher's tests and fuzz target: every position, every word in list
// order, the later occurrence painted on top. -1 marks a character that no
// word covers.

#include <QList>
#include <QStringList>
#include <QStringView>

inline QList<int> naiveColoring(QStringView text, const QStringList &words)
{
    QList<int> shown(text.size(), -1);
    for (qsizetype p = 0; p < text.size(); ++p) {
        for (int k = 0; k < words.size(); ++k) {
            const QString &word = words.at(k);
            if (!word.isEmpty() && text.mid(p).startsWith(word)) {
                for (qsizetype i = p; i < p + word.size(); ++i)
                    shown[i] = k;
            }
        }
    }
    return shown;
}
