#include "textfile.h"

#include "errorbox.h"
#include "linelist.h"
#include "textcodec.h"

namespace {

// UTF-8 holds every character; a lone surrogate is not one.
bool encodeUtf8(QStringView text, QByteArray *out, qsizetype *badIndex)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            *badIndex = i;
            out->clear();
            return false;
        }
    }
    *out = text.toUtf8();
    return true;
}

} // namespace

bool TextFile::encode(QStringView text, Lines lines, TextEncoding encoding, QByteArray *out, QString *error)
{
    const QString withBreaks = lines == Lines::CrLfAfterEach ? LineList::withCrLf(text) : QString();
    const QStringView chars = lines == Lines::CrLfAfterEach ? QStringView(withBreaks) : text;
    qsizetype bad = -1;
    bool ok = false;
    switch (encoding) {
    case TextEncoding::Windows1251:
        ok = Cp1251::encode(chars, out, &bad);
        break;
    case TextEncoding::Utf8:
    case TextEncoding::Utf8Bom:
        ok = encodeUtf8(chars, out, &bad);
        if (ok && encoding == TextEncoding::Utf8Bom)
            out->prepend("\xEF\xBB\xBF");
        break;
    }
    if (!ok && error)
        *error = LineList::unencodableMessage(chars, bad);
    return ok;
}

SafeFile::Error TextFile::write(const QString &path, QStringView text, Lines lines, TextEncoding encoding)
{
    QByteArray bytes;
    QString message;
    if (!encode(text, lines, encoding, &bytes, &message))
        return {SafeFile::Error::Encode, 0, message};
    return SafeFile::write(path, bytes);
}

bool TextFile::report(QWidget *parent, const SafeFile::Error &error)
{
    if (!error.failed())
        return true;
    showErrorBox(parent, error.message);
    return false;
}
