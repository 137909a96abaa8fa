#pragma once

#include <QByteArray>
#include <QString>

// A small reader of Rich Text Format that recovers the text a document
// encodes. It is total: any bytes give a text, in time linear in the input.
namespace Rtf {

// True when the bytes start with "{\rtf".
bool looksLikeRtf(const QByteArray &bytes);

// The document's text; paragraphs and line breaks come back as LF.
QString toPlainText(const QByteArray &bytes);

} // namespace Rtf
