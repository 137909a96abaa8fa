#pragma once

#include "textfile.h"

#include <QByteArray>
#include <QString>
#include <QStringEncoder>

// Encodes a text that arrives in pieces, in order, appending its bytes to
// one array: a long document is encoded straight from where it is held,
// never copied into one string first. A piece may end anywhere, between CR
// and LF or inside a surrogate pair included; the bytes are those
// TextFile::encode() gives for the whole text.
class TextEncoder
{
public:
    TextEncoder(TextFile::Lines lines, TextEncoding encoding, QByteArray *out);

    // Encodes the next piece. Returns false on a character the encoding
    // cannot hold: error() then names it, and nothing more may be added.
    bool add(QStringView piece);
    // Ends the text (the last line's break). Returns false as add() does.
    bool finish();

    // The error box text for the refused character.
    const QString &error() const { return m_error; }

private:
    // Encodes the piece's start while it is plain characters (ASCII, and
    // А..я in Windows-1251) with LF for its breaks; returns how many
    // characters that was.
    qsizetype addPlainLines(QStringView piece);
    // Encodes the piece character by character, line by line.
    bool addLines(QStringView piece);
    bool encodeRun(QStringView run);
    bool refuse(QStringView character, qsizetype column);
    void endLine(QChar breakChar);
    void appendUnicode(QStringView run);
    void appendCrLf();

    TextFile::Lines m_lines;
    TextEncoding m_encoding;
    bool m_plainLines; // ASCII characters are their own bytes: addPlainLines() applies
    QByteArray *m_out;
    QStringEncoder m_unicode; // UTF-8 or UTF-16, as the encoding is
    QString m_error;
    // A high surrogate that ended the last piece, waiting for its pair.
    QChar m_pendingHigh;
    bool m_afterCr = false; // the last character was CR: an LF now belongs to it
    bool m_lineOpen = false; // characters since the last break
    qsizetype m_line = 1; // for the error message, from 1
    qsizetype m_column = 0; // characters of the line before the run
};
