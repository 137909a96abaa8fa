/*
 * Converts between the kit's stored colour numbers and QColor. resolve() passes negative numbers
 * to schemeColor(), which looks the colour up in the application palette, and unpacks the others
 * as RGB; toValue() packs a colour the other way and yields only RGB numbers. Nothing is cached,
 * so a colour follows a palette change only when it is resolved again.
 */
#include "systemcolors.h"

#include <QGuiApplication>
#include <QPalette>

QColor SystemColors::schemeColor(int index)
{
    const QPalette pal = QGuiApplication::palette();
    const auto active = [&pal](QPalette::ColorRole role) { return pal.color(QPalette::Active, role); };
    const auto inactive = [&pal](QPalette::ColorRole role) { return pal.color(QPalette::Inactive, role); };
    // Several numbers share one palette role, because QPalette has no roles of its own for menus,
    // captions or borders: 2, 13, 27 and 29 all give Highlight. The number therefore cannot be
    // recovered from the colour.
    switch (index) {
    case 0:
        return active(QPalette::Button); // clScrollBar
    case 1:
        return active(QPalette::Dark); // clBackground (desktop)
    case 2:
        return active(QPalette::Highlight); // clActiveCaption
    case 3:
        return inactive(QPalette::Window); // clInactiveCaption
    case 4:
        return active(QPalette::Window); // clMenu
    case 5:
        return active(QPalette::Base); // clWindow
    case 6:
        return active(QPalette::Shadow); // clWindowFrame
    case 7:
        return active(QPalette::WindowText); // clMenuText
    case 8:
        return active(QPalette::Text); // clWindowText
    case 9:
        return active(QPalette::HighlightedText); // clCaptionText
    case 10:
        return active(QPalette::Button); // clActiveBorder
    case 11:
        return inactive(QPalette::Button); // clInactiveBorder
    case 12:
        return active(QPalette::Mid); // clAppWorkSpace
    case 13:
        return active(QPalette::Highlight); // clHighlight
    case 14:
        return active(QPalette::HighlightedText); // clHighlightText
    case 15:
        return active(QPalette::Button); // clBtnFace
    case 16:
        return active(QPalette::Mid); // clBtnShadow
    case 17:
        return pal.color(QPalette::Disabled, QPalette::Text); // clGrayText
    case 18:
        return active(QPalette::ButtonText); // clBtnText
    case 19:
        return inactive(QPalette::WindowText); // clInactiveCaptionText
    case 20:
        return active(QPalette::Light); // clBtnHighlight
    case 21:
        return active(QPalette::Shadow); // cl3DDkShadow
    case 22:
        return active(QPalette::Midlight); // cl3DLight
    case 23:
        return active(QPalette::ToolTipText); // clInfoText
    case 24:
        return active(QPalette::ToolTipBase); // clInfoBk
    case 26:
        return active(QPalette::Link); // clHotLight
    case 27:
        return active(QPalette::Highlight); // clGradientActiveCaption
    case 28:
        return inactive(QPalette::Window); // clGradientInactiveCaption
    case 29:
        return active(QPalette::Highlight); // clMenuHighlight
    case 30:
        return active(QPalette::Window); // clMenuBar
    // Takes 25 and everything outside 0 to 30.
    default:
        return active(QPalette::Text);
    }
}

QColor SystemColors::resolve(qint32 value)
{
    // The sign alone marks a scheme colour: 0x80000005 is negative, its low byte is 5, and the
    // result is the palette's Base.
    if (value < 0)
        return schemeColor(value & 0xFF);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

qint32 SystemColors::toValue(const QColor &color)
{
    // Alpha is dropped. Red 0x12, green 0x34 and blue 0x56 give 0x00563412; the top byte stays 0,
    // so resolve() reads the result as RGB.
    return qint32(color.red() | (color.green() << 8) | (color.blue() << 16));
}
