// A long paragraph's kept analysis must be exactly what Qt's engine works
// out itself (the same items and break attributes), when first made and
// after every kind of edit, or lines would break in other places.
#include <QRandomGenerator>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QtGui/private/qtextengine_p.h>
#include <cstring>
#include <memory>

#include "text/layout/paragraph_analysis.h"
#include "tests/support/qt_test.h"

namespace text {

namespace {

struct Snapshot {
    QList<QScriptItem> items;
    QByteArray attributes;
};

// What the engine holds: its items' kinds and its break attributes.
Snapshot snapshot(const QTextBlock& block)
{
    QTextEngine* engine = block.layout()->engine();
    engine->itemize();
    const auto* attributes = reinterpret_cast<const char*>(engine->attributes());
    return {engine->layoutData->items, QByteArray(attributes, engine->layoutData->string.size() + 1)};
}

QString describe(const QScriptItem& item)
{
    const QScriptAnalysis& a = item.analysis;
    return QStringLiteral("at %1 script %2 flags %3 level %4 bidi %5/%6")
        .arg(item.position)
        .arg(a.script)
        .arg(a.flags)
        .arg(a.bidiLevel)
        .arg(a.bidiFlags)
        .arg(a.bidiDirection);
}

// Compares what our analysis hands the engine with what Qt works out.
void compareWithQt(const QTextBlock& block, const ParagraphAnalysis& analysis, const QString& step)
{
    QTextEngine* engine = block.layout()->engine();
    engine->invalidate();
    const Snapshot qts = snapshot(block);
    engine->invalidate();
    QVERIFY2(analysis.install(block), qPrintable(step + QStringLiteral(": not installed")));
    const Snapshot ours = snapshot(block);
    engine->invalidate();
    QCOMPARE(ours.items.size(), qts.items.size());
    for (qsizetype i = 0; i < qts.items.size(); ++i)
        QVERIFY2(describe(ours.items[i]) == describe(qts.items[i]),
                 qPrintable(step + QStringLiteral(": item ours ") + describe(ours.items[i]) + QStringLiteral(" Qt's ")
                            + describe(qts.items[i])));
    for (qsizetype i = 0; i < qts.attributes.size(); ++i)
        QVERIFY2(
            ours.attributes[i] == qts.attributes[i],
            qPrintable(step + QStringLiteral(": attributes differ at %1 of %2").arg(i).arg(qts.attributes.size())));
}

QString prose(int length)
{
    static const char* const kWords[] = {"the ",   "night ",   "was ", "long, ",  "and ", "quiet; ",     "she ",
                                         "wrote ", "letters ", "to ",  "nobody ", "in ",  "particular. "};
    QString text;
    for (int i = 0; text.size() < length; ++i)
        text += QLatin1String(kWords[(i * 7) % std::size(kWords)]);
    return text;
}

// Pieces that exercise items and breaks: other scripts, marks, pairs,
// tabs, objects, soft line breaks, punctuation and spaces with context.
const QStringList& snippets()
{
    static const QStringList pieces = {
        QStringLiteral("x"),
        QStringLiteral(" "),
        QStringLiteral("word "),
        QStringLiteral("\u03b1\u03b2\u03b3 "),            // Greek
        QStringLiteral("\u043c\u0438\u0440"),             // Cyrillic
        QStringLiteral("\u4e2d\u6587\u3002\u3072\u3089"), // Han and Hiragana
        QStringLiteral("e\u0301\u0308"),                  // combining marks
        QStringLiteral("\u0301"),                         // a mark alone
        QStringLiteral("\U0001F600\u200d\U0001F4BB "),    // emoji joined
        QStringLiteral("\U0001F1EB\U0001F1F7\U0001F1E9"), // regional indicators
        QStringLiteral("\t"),
        QString(QChar(QChar::ObjectReplacementCharacter)),
        QString(QChar(QChar::LineSeparator)),
        QStringLiteral("(   "),
        QStringLiteral("\"quoted\" "),
        QStringLiteral("12.5% $100 "),
        QStringLiteral("                                        "),
        QStringLiteral("-"),
        QStringLiteral("\u00a0"),
        QStringLiteral("A\u0300B"),
    };
    return pieces;
}

QTextCursor fill(QTextDocument& doc, const QString& text, bool formats)
{
    doc.documentLayout(); // changes are reported only to a document with a layout
    QTextCursor cursor(&doc);
    cursor.insertText(text);
    if (formats) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        for (int at = 100; at + 50 < text.size(); at += 700) {
            cursor.setPosition(at);
            cursor.setPosition(at + 50, QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(bold);
        }
    }
    return cursor;
}

} // namespace

class ParagraphAnalysisTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void followsEditsExactlyAsQt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("formats");
        QTest::newRow("prose, items longer than the engine makes") << prose(12'000) << false;
        QTest::newRow("prose in runs of formats") << prose(9'000) << true;
        QString mixed;
        for (int i = 0; mixed.size() < 9'000; ++i)
            mixed += snippets()[(i * 5) % snippets().size()] + prose(40);
        QTest::newRow("every kind of piece") << mixed << true;
        QTest::newRow("digits and punctuation first") << QStringLiteral("1984, (2) ... ") + prose(6'000) << false;
        QTest::newRow("no letters at all") << QStringLiteral("12 34, 56; ").repeated(600) << false;
        QTest::newRow("one unbroken word") << QString(8'000, QLatin1Char('w')) << false;
    }

    // Random edits (typing, deleting, pasting pieces, formatting) each
    // reported as the document reports them, as one change per edit block.
    void followsEditsExactlyAsQt()
    {
        QFETCH(QString, text);
        QFETCH(bool, formats);
        QTextDocument doc;
        QTextCursor cursor = fill(doc, text, formats);
        const QTextBlock block = doc.begin();
        std::unique_ptr<ParagraphAnalysis> analysis = ParagraphAnalysis::analyse(block);
        QVERIFY(analysis);
        compareWithQt(block, *analysis, QStringLiteral("made"));
        bool followed = true;
        connect(&doc, &QTextDocument::contentsChange, this, [&](int from, int removed, int added) {
            followed = followed && analysis->update(block, from, removed, added);
        });
        QRandomGenerator random(1234);
        for (int step = 0; step < 80 && !QTest::currentTestFailed(); ++step) {
            const int length = block.length() - 1;
            const int at = random.bounded(length + 1);
            const int kind = random.bounded(4);
            cursor.beginEditBlock();
            cursor.setPosition(at);
            if (kind == 0) {
                cursor.insertText(snippets()[random.bounded(snippets().size())]);
            } else if (kind == 1) {
                cursor.setPosition(qMin(length, at + random.bounded(1, 30)), QTextCursor::KeepAnchor);
                cursor.removeSelectedText();
            } else if (kind == 2) {
                QTextCharFormat italic;
                italic.setFontItalic(true);
                cursor.setPosition(qMin(length, at + random.bounded(1, 200)), QTextCursor::KeepAnchor);
                cursor.mergeCharFormat(italic);
            } else {
                cursor.insertText(snippets()[random.bounded(snippets().size())]);
                cursor.setPosition(qMax(0, at - random.bounded(5)));
                cursor.deleteChar();
            }
            cursor.endEditBlock();
            QVERIFY2(followed, qPrintable(QStringLiteral("step %1 not followed").arg(step)));
            compareWithQt(block, *analysis, QStringLiteral("step %1 (kind %2 at %3)").arg(step).arg(kind).arg(at));
        }
    }

    void growsToQtsAnalysisInSteps_data() { followsEditsExactlyAsQt_data(); }

    // Made for a paragraph's first lines and extended a stretch at a time,
    // the analysis the engine is handed equals Qt's over all that the lines
    // it covers read, and once complete, everywhere.
    void growsToQtsAnalysisInSteps()
    {
        QFETCH(QString, text);
        QFETCH(bool, formats);
        QTextDocument doc;
        fill(doc, text.repeated(8), formats);
        const QTextBlock block = doc.begin();
        QTextEngine* engine = block.layout()->engine();
        const Snapshot qts = snapshot(block);
        std::unique_ptr<ParagraphAnalysis> analysis = ParagraphAnalysis::analyse(block, 0);
        QVERIFY(analysis);
        for (int from = 0; !analysis->complete() && !QTest::currentTestFailed(); from += 3'000) {
            analysis->extend(from);
            QVERIFY(analysis->covers(from));
            engine->invalidate();
            QVERIFY(analysis->install(block));
            const QScriptItemArray& items = engine->layoutData->items;
            // The last item stands for the text not analysed yet.
            for (qsizetype i = 0; i + (analysis->complete() ? 0 : 1) < items.size(); ++i)
                QVERIFY2(describe(items[i]) == describe(qts.items[i]), qPrintable(describe(items[i])));
            const auto* attributes = reinterpret_cast<const char*>(engine->attributes());
            const int read = qMin(from + 4'096, analysis->length());
            QVERIFY2(std::memcmp(attributes, qts.attributes.constData(), static_cast<size_t>(read)) == 0,
                     qPrintable(QStringLiteral("attributes before %1").arg(read)));
        }
        compareWithQt(block, *analysis, QStringLiteral("complete"));
    }

    // Right-to-left text needs levels from the whole paragraph: such a
    // paragraph is left to Qt, from the start or from the edit that makes it so.
    void leavesRightToLeftToQt()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(prose(3'000) + QStringLiteral("\u05e9\u05dc\u05d5\u05dd"));
        QVERIFY(!ParagraphAnalysis::analyse(doc.begin()));

        QTextDocument other;
        QTextCursor typing(&other);
        typing.insertText(prose(3'000));
        std::unique_ptr<ParagraphAnalysis> analysis = ParagraphAnalysis::analyse(other.begin());
        QVERIFY(analysis);
        typing.setPosition(100);
        typing.insertText(QStringLiteral("\u05d0"));
        QVERIFY(!analysis->update(other.begin(), 100, 0, 1));
    }

    // An analysis that missed an edit is never handed to the engine.
    void refusesTextItDoesNotHold()
    {
        QTextDocument doc;
        QTextCursor cursor(&doc);
        cursor.insertText(prose(3'000));
        std::unique_ptr<ParagraphAnalysis> analysis = ParagraphAnalysis::analyse(doc.begin());
        cursor.setPosition(10);
        cursor.insertText(QStringLiteral("y"));
        cursor.setPosition(20);
        cursor.deleteChar();
        doc.begin().layout()->engine()->invalidate();
        QVERIFY(!analysis->install(doc.begin()));
    }
};

} // namespace text

QT_TEST_CLASS(text::ParagraphAnalysisTest);
#include "paragraph_analysis_test.moc"
