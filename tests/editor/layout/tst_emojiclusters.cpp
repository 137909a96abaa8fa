// Emoji clusters on the plain rows: which clusters are emoji, which rows
// still need Qt's text engine, and the pictures emoji are drawn from.

#include "clusterimages.h"
#include "emoji.h"
#include "shapedrow.h"

#include <QFontDatabase>
#include <QPainter>
#include <QtTest>

// Checks how emoji are told apart from other text, which rows have to go through the text engine,
// and whether the pictures of clusters look like the text they stand for. The first two are tables
// of strings with yes or no answers from Emoji::isCluster() and ShapedRow::needsShaping(). The
// pictures from ClusterImages are painted at their offset and compared pixel by pixel with a
// QTextLayout drawing of the same cluster, at several device pixel ratios, and then asked for in
// two colours in turn.
class TestEmojiClusters : public QObject
{
    Q_OBJECT

private slots:
    void clusterIsEmoji_data();
    void clusterIsEmoji();
    void rowNeedsShaping_data();
    void rowNeedsShaping();
    void pictureDrawsWhatTextDraws_data();
    void pictureDrawsWhatTextDraws();
    void picturesKeptApartByColor();
};

void TestEmojiClusters::clusterIsEmoji_data()
{
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<bool>("emoji");

    QTest::newRow("face") << QStringLiteral("😀") << true;
    QTest::newRow("family-of-joined-pictographs") << QStringLiteral("👨‍👩‍👧‍👦") << true;
    QTest::newRow("skin-tone") << QStringLiteral("👍🏽") << true;
    QTest::newRow("skin-tone-then-joiner") << QStringLiteral("👩🏽‍💻") << true;
    QTest::newRow("flag") << QStringLiteral("🇷🇺") << true;
    QTest::newRow("subdivision-flag-of-tags")
        << QStringLiteral("🏴\U000E0067\U000E0062\U000E0073\U000E0063\U000E0074\U000E007F") << true;
    // A digit or '#' counts once U+20E3 follows, with or without the selector U+FE0F between. The
    // digit alone, or with a joiner, does not.
    QTest::newRow("keycap") << QStringLiteral("1\uFE0F\u20E3") << true;
    QTest::newRow("keycap-without-selector") << QStringLiteral("#\u20E3") << true;
    QTest::newRow("bmp-pictograph-as-emoji") << QStringLiteral("\u2764\uFE0F") << true;
    // U+FE0E asks for the text form of a pictograph, yet the cluster still counts as emoji here.
    QTest::newRow("bmp-pictograph-as-text") << QStringLiteral("\u263A\uFE0E") << true;
    QTest::newRow("copyright-as-emoji") << QStringLiteral("\u00A9\uFE0F") << true;
    QTest::newRow("digit") << QStringLiteral("1") << false;
    QTest::newRow("digit-and-joiner") << QStringLiteral("1\u200D") << false;
    QTest::newRow("letter-and-selector") << QStringLiteral("a\uFE0F") << false;
    QTest::newRow("letter-and-mark") << QStringLiteral("e\u0301") << false;
    // A combining mark after a face takes the whole cluster out of the emoji; the row test
    // "mark-on-an-emoji" depends on the same distinction.
    QTest::newRow("emoji-and-mark") << QStringLiteral("😀\u0301") << false;
    QTest::newRow("mathematical-letter") << QStringLiteral("𝔸") << false;
    QTest::newRow("cjk-extension-b") << QStringLiteral("𠀀") << false;
    QTest::newRow("lone-surrogate") << QString(QChar(0xD83D)) << false;
    QTest::newRow("skin-tone-alone-is-no-base") << QStringLiteral("🏽") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestEmojiClusters::clusterIsEmoji()
{
    QFETCH(QString, cluster);
    QTEST(Emoji::isCluster(cluster), "emoji");
}

void TestEmojiClusters::rowNeedsShaping_data()
{
    QTest::addColumn<QString>("row");
    QTest::addColumn<bool>("shaped");

    QTest::newRow("ascii") << QStringLiteral("plain <b>text</b>") << false;
    QTest::newRow("cyrillic") << QStringLiteral("привет, мир") << false;
    QTest::newRow("emoji-between-words") << QStringLiteral(
        "see 👨‍👩‍👧‍👦 and 👍🏽 or 🇷🇺 🇩🇪 with 😀 text")
                                         << false;
    // Joiners, selectors and skin tones do not make a row need shaping while they are part of an
    // emoji cluster. The same joiner or selector after a letter does, as the later cases show.
    QTest::newRow("emoji-only") << QStringLiteral("👨‍👩‍👧‍👦👍🏽🇷🇺") << false;
    QTest::newRow("keycaps-and-hearts") << QStringLiteral("1\uFE0F\u20E3 #\u20E3 \u2764\uFE0F") << false;
    QTest::newRow("emoji-and-arabic") << QStringLiteral("😀 مرحبا") << true;
    QTest::newRow("emoji-and-devanagari") << QStringLiteral("😀 नमस्ते") << true;
    QTest::newRow("emoji-and-combining-mark") << QStringLiteral("😀 e\u0301") << true;
    QTest::newRow("mark-on-an-emoji") << QStringLiteral("x 😀\u0301") << true;
    QTest::newRow("joiner-after-a-letter") << QStringLiteral("a\u200D😀") << true;
    QTest::newRow("selector-after-a-letter") << QStringLiteral("a\uFE0F b") << true;
    QTest::newRow("supplementary-letter") << QStringLiteral("😀 𝔸") << true;
    QTest::newRow("lone-surrogate") << QStringLiteral("a ") + QChar(0xD83D) + QStringLiteral(" b") << true;
}

void TestEmojiClusters::rowNeedsShaping()
{
    QFETCH(QString, row);
    QTEST(ShapedRow::needsShaping(row), "shaped");
}

void TestEmojiClusters::pictureDrawsWhatTextDraws_data()
{
    QTest::addColumn<QString>("cluster");
    QTest::addColumn<qreal>("ratio");

    for (const qreal ratio : {1.0, 2.0, 1.5}) {
        // The ratio goes into the row names to keep them distinct: "face-1", "face-2" and
        // "face-1.5".
        const QByteArray at = QByteArray::number(ratio);
        QTest::newRow("face-" + at) << QStringLiteral("😀") << ratio;
        QTest::newRow("family-" + at) << QStringLiteral("👨‍👩‍👧‍👦") << ratio;
        QTest::newRow("flag-" + at) << QStringLiteral("🇷🇺") << ratio;
        QTest::newRow("letter-" + at) << QStringLiteral("g") << ratio;
        // Ink far above the font's ascent.
        QTest::newRow("stacked-marks-" + at) << QStringLiteral("e\u0301\u0301\u0301\u0301\u0301") << ratio;
    }
}

// A picture copied at its offset from an origin shows what Qt's text engine
// draws there: all of the ink (nothing cut at the image's edges), in place.
void TestEmojiClusters::pictureDrawsWhatTextDraws()
{
    QFETCH(QString, cluster);
    QFETCH(qreal, ratio);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    ClusterImages images(font);
    const ClusterImages::Picture picture = images.picture(cluster, Qt::black, ratio);
    QCOMPARE(picture.image.devicePixelRatio(), ratio);

    // The origin is a point on the baseline. With 40 pixels above it on the canvas, there is room
    // for ink that rises well over the ascent.
    const QPointF origin(10, 40);
    const auto canvas = [ratio] {
        // The image is sized in device pixels: at a ratio of 1.5 it is 120 by 120, while the
        // painters still work in a space of 80 by 80.
        QImage image(int(80 * ratio), int(80 * ratio), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        return image;
    };
    QImage expected = canvas();
    {
        QPainter painter(&expected);
        painter.setFont(font);
        painter.setPen(Qt::black);
        QTextLayout layout(cluster, font);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        // QTextLayout draws from the top of the line, so the ascent is taken off. With an ascent
        // of 12 the layout starts at y 28 and its baseline falls on 40, the origin the picture is
        // placed from.
        layout.draw(&painter, origin - QPointF(0, line.ascent()));
    }
    QImage drawn = canvas();
    {
        // The inner block ends the painter before the image is read below.
        QPainter painter(&drawn);
        painter.drawImage(origin + picture.offset, picture.image);
    }
    // Two blank canvases would agree as well, so the expected one must differ from an empty one
    // before the comparison means anything.
    QVERIFY2(expected != canvas(), "the cluster has ink");
    int differing = 0;
    for (int y = 0; y < expected.height(); ++y) {
        for (int x = 0; x < expected.width(); ++x) {
            const QColor a = expected.pixelColor(x, y);
            const QColor b = drawn.pixelColor(x, y);
            // A difference of up to 8 in a channel is let through as rounding from blending. Both
            // canvases were filled with opaque white, so alpha needs no comparison.
            if (qAbs(a.red() - b.red()) > 8 || qAbs(a.green() - b.green()) > 8 || qAbs(a.blue() - b.blue()) > 8)
                ++differing;
        }
    }
    QCOMPARE(differing, 0);
}

// A glyph without colours of its own takes the colour asked for: a picture
// in one colour is never given for another.
void TestEmojiClusters::picturesKeptApartByColor()
{
    ClusterImages images(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    const auto inkOf = [&](QColor color) {
        const QImage image = images.picture(QStringLiteral("g"), color, 1).image;
        // Edge pixels are partly transparent, so the pixel with the highest alpha stands for the
        // ink. A picture without ink leaves the transparent start value, whose rgb() is black and
        // equals neither blue nor red.
        QColor darkest(Qt::transparent);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() > darkest.alpha())
                    darkest = pixel;
            }
        }
        return darkest;
    };
    // The second round asks for blue again after red has been given out by the same `images`, so a
    // picture remembered without its colour would be noticed.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(inkOf(Qt::blue).rgb(), QColor(Qt::blue).rgb());
        QCOMPARE(inkOf(Qt::red).rgb(), QColor(Qt::red).rgb());
    }
}

QTEST_MAIN(TestEmojiClusters)
#include "tst_emojiclusters.moc"
