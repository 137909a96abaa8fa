#pragma once

#include <QByteArray>
#include <QString>

// A small reader of Rich Text Format that recovers the text a document
// encodes. It is total: any bytes give a text, in time linear in the input,
// with nesting kept on an explicit stack of bounded depth.
//
// What it understands:
// - Groups, control words with an optional signed numeric parameter (a space
//   after a control word is its delimiter and is eaten; a parameter too large
//   saturates) and control symbols: \{ \} \\ give themselves, \~ a no-break
//   space (U+00A0), \_ a plain "-" (U+2011 has no byte in Windows-1251, so a
//   text holding it could not be saved), \- nothing, "\" before CR or LF a
//   paragraph break. \* makes its group ignorable.
// - \par, \sect, \line, \page, \column and \row end a line (LF); \tab and
//   \cell give TAB, and a \row right after a \cell replaces that cell's TAB.
//   \emdash \endash \bullet \lquote \rquote \ldblquote \rdblquote give their
//   characters; \emspace \enspace \qmspace a plain space.
// - \'hh and 8-bit bytes in the text are read in the code page of the
//   current font when the font table gives one through \fcharset or \cpg
//   (ANSI and default charsets follow the document), else in the document's
//   code page: \ansicpgN, \mac (10000), \pc (437), \pca (850); plain \ansi
//   and no declaration mean Windows-1251. Common single- and double-byte code
//   pages are decoded through QStringDecoder; any other falls back to
//   Windows-1251.
// - \uN (negative N counts from 65536; N above 65535 up to U+10FFFF is taken
//   as a code point), surrogate pairs from two \uN, lone surrogates become
//   U+FFFD. After \uN the next \ucN units are its fallback and are dropped
//   (default 1; \ucN is scoped to its group): a text byte, a \'hh, a
//   character control symbol, a character control word or a \binN block each
//   count as one unit; other control words are obeyed; a brace ends the
//   fallback.
// - Destinations whose text is not part of the document are skipped: any
//   {\*...} group, the font, colour, style, list, revision and rsid tables,
//   \info, pictures, objects, headers and footers, footnotes, annotations,
//   theme and data stores, \fldinst (a field shows its \fldrslt). \binN skips
//   N raw bytes.
// - Raw CR, LF and other control bytes in the source are not text; a raw TAB
//   is a TAB. Reading stops when the outermost group closes; braces left open
//   at the end of the bytes are closed silently.
//
// The document's final paragraph mark gives no line break: WordPad ends every
// file with "\par }", yet shows no empty paragraph after the last line, so
// "{\rtf1 a\par b\par}" reads as "a\nb" (a second \par at the end would show
// as an empty last line, as it does there). Saving adds the final CR LF anyway.
//
// Every character of the result comes from at least one byte of the input, so
// the text is never longer than the bytes; it is valid UTF-16 and holds no CR.
namespace Rtf {

// True when the bytes start with "{\rtf".
bool looksLikeRtf(const QByteArray &bytes);

// The document's text; paragraphs and line breaks come back as LF.
QString toPlainText(const QByteArray &bytes);

// Groups nested deeper than this share the state of the deepest kept group.
constexpr int kMaxDepth = 1024;

} // namespace Rtf
