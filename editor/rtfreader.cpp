#include "rtfreader.h"

#include "textcodec.h"

bool Rtf::looksLikeRtf(const QByteArray &bytes)
{
    return bytes.startsWith("{\\rtf");
}

QString Rtf::toPlainText(const QByteArray &bytes)
{
    // Placeholder until the full reader lands: the raw text.
    return Cp1251::decode(bytes);
}
