/*
 * Encodes text that arrives in pieces and saves the resulting bytes. A Pieces function hands each
 * piece to a visitor, whose boolean result says whether more is wanted; the QStringView overloads
 * wrap their text with whole() and take the same path. write() encodes everything in memory before
 * SafeFile::write() touches the file, so text that cannot be encoded leaves it unchanged.
 */
#include "textfile.h"

#include "errorbox.h"
#include "textencoder.h"

TextFile::Pieces TextFile::whole(QStringView text)
{
    // Only the view is captured, so the characters must outlive the returned function.
    return [text](const PieceVisitor &visit) { visit(text); };
}

QString TextFile::head(const Pieces &text, qsizetype length)
{
    QString out;
    text([&](QStringView piece) {
        // With length 5, the pieces "abc" and "defg" give "abcde", and the false result then asks
        // for no more.
        out += piece.left(length - out.size());
        return out.size() < length;
    });
    return out;
}

bool TextFile::encode(const Pieces &text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error)
{
    out->clear();
    TextEncoder encoder(lines, encoding, out);
    text([&](QStringView piece) { return encoder.add(piece); });
    if (encoder.finish())
        return true;
    out->clear();
    out->squeeze();
    if (error)
        *error = encoder.error();
    return false;
}

bool TextFile::encode(QStringView text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error)
{
    return encode(whole(text), lines, encoding, out, error);
}

SafeFile::Error TextFile::write(const QString &path, const Pieces &text, Lines lines, TextEncoding encoding)
{
    QByteArray bytes;
    QString message;
    if (!encode(text, lines, encoding, &bytes, &message))
        return {SafeFile::Error::Encode, 0, message};
    return SafeFile::write(path, bytes);
}

SafeFile::Error TextFile::write(const QString &path, QStringView text, Lines lines, TextEncoding encoding)
{
    return write(path, whole(text), lines, encoding);
}

bool TextFile::report(QWidget *parent, const SafeFile::Error &error)
{
    if (!error.failed())
        return true;
    showErrorBox(parent, error.message);
    return false;
}
