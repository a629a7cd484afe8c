/*
 * Tests the Tools helpers: phone and password checks, distance, duration and relative date texts,
 * HTML flattening, substring cutting, colours, device naming, screen scaling and text fitting.
 * Most slots are table driven, with each _data slot adding rows that the matching slot reads back
 * through QFETCH. The device and scaling tests build a TestHome, so the velto.ini they write is
 * the only configuration read, and the fallback test compares against uname's machine field.
 */
#include "TestHome.h"

#include "util/Fonts.h"
#include "util/Tools.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <limits>

#include <sys/utsname.h>

class TestTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Accepted rows are 11 digits with heads 13, 15 or 18, optionally after +86, 086 or 86, giving
    // lengths 11, 13 and 14; heads 12 and 14 fail, and a known prefix still fails when the digits
    // after it are not a valid number.
    void phoneNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("11 digits, 13") << "13912345678" << true;
        QTest::newRow("11 digits, 15") << "15012345678" << true;
        QTest::newRow("11 digits, 18") << "18698765432" << true;
        QTest::newRow("+86 in front") << "+8613912345678" << true;
        QTest::newRow("086 in front") << "08613912345678" << true;
        QTest::newRow("86 in front") << "8618698765432" << true;
        QTest::newRow("begins 12") << "12912345678" << false;
        QTest::newRow("begins 14") << "14712345678" << false;
        QTest::newRow("14 chars, other head") << "+8713912345678" << false;
        QTest::newRow("13 chars, other head") << "8713912345678" << false;
        QTest::newRow("86 then a bad number") << "8612912345678" << false;
        QTest::newRow("12 chars") << "139123456789" << false;
        QTest::newRow("15 chars") << "+86139123456789" << false;
        QTest::newRow("letters") << "1391234567a" << false;
        QTest::newRow("empty") << "" << false;
    }
    void phoneNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Tools::checkPhoneNumberValid(text), valid);
    }

    void inputChecks()
    {
        // The rows fix the password rule at 6 to 20 characters of letters, digits and underscore:
        // 5 and 21 characters fail, and so does a space.
        QVERIFY(Tools::checkPasswordValid(QStringLiteral("abc_12")));
        QVERIFY(Tools::checkPasswordValid(QStringLiteral("A2345678901234567890")));
        QVERIFY(!Tools::checkPasswordValid(QStringLiteral("abc12")));
        QVERIFY(!Tools::checkPasswordValid(QStringLiteral("A23456789012345678901")));
        QVERIFY(!Tools::checkPasswordValid(QStringLiteral("abc 123")));
        // Case-insensitive, anywhere in the text; a broken pattern answers false, never throws.
        QVERIFY(Tools::match(QStringLiteral("xxABCxx"), QStringLiteral("abc")));
        QVERIFY(!Tools::match(QStringLiteral("abc"), QStringLiteral("([")));
        // A line break between digits and a null string both count as numbers, so isNumber alone
        // does not prove the text is non-empty or a single line.
        QVERIFY(Tools::isNumber(QStringLiteral("0123\n45")));
        QVERIFY(Tools::isNumber(QString()));
        QVERIFY(!Tools::isNumber(QStringLiteral("12.5")));
        QVERIFY(!Tools::isNumber(QStringLiteral("１２"))); // full-width digits are not digits here
    }

    void distanceTexts_data()
    {
        QTest::addColumn<int>("metres");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("text");
        // Up to 1000 the text is whole metres; above that it is kilometres with one decimal, so
        // 1550 becomes 1.55 and rounds to 1.6, and 12345 gives 12.3. A colour wraps only the
        // number in a font tag, leaving the unit outside.
        QTest::newRow("0") << 0 << QString() << "0米";
        QTest::newRow("1000 stays metres") << 1000 << QString() << "1000米";
        QTest::newRow("1001 is 1.0 km") << 1001 << QString() << "1.0公里";
        QTest::newRow("1550 rounds up") << 1550 << QString() << "1.6公里";
        QTest::newRow("12345") << 12345 << QString() << "12.3公里";
        QTest::newRow("coloured metres") << 800 << "#ff0000" << "<font color=\"#ff0000\">800</font>米";
        QTest::newRow("coloured km") << 2500 << "red" << "<font color=\"red\">2.5</font>公里";
    }
    void distanceTexts()
    {
        QFETCH(int, metres);
        QFETCH(QString, color);
        QFETCH(QString, text);
        QCOMPARE(Tools::formatKmStr(metres, color), text);
    }

    void durationTexts_data()
    {
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        // Under a minute in either sign reads as less than 1; from 60 s whole minutes are shown
        // with seconds dropped (3599 gives 59). Hours and days are prefixed once reached, and the
        // text always ends with the minute count, 0 included. -120 gives -2.
        QTest::newRow("59") << 59 << "小于1";
        QTest::newRow("-59") << -59 << "小于1";
        QTest::newRow("60") << 60 << "1";
        QTest::newRow("3599") << 3599 << "59";
        QTest::newRow("3600") << 3600 << "1小时0";
        QTest::newRow("86399") << 86399 << "23小时59";
        QTest::newRow("1d 1h 1m 1s") << 86400 + 3600 + 60 + 1 << "1天1小时1";
        QTest::newRow("-120") << -120 << "-2";
    }
    void durationTexts()
    {
        QFETCH(int, seconds);
        QFETCH(QString, text);
        QCOMPARE(Tools::formatSecondStr(seconds), text);
    }

    void dateTexts_data()
    {
        // Local time is Asia/Shanghai (set for every test). 2026-12-17 is a Thursday.
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<QString>("text");
        // Rows go from near to far: same calendar day, the day before, a weekday name back to the
        // Sunday that starts the week, then month and day, and the year only when it differs.
        const QDateTime thursday(QDate(2026, 12, 17), QTime(15, 0));
        QTest::newRow("now") << thursday << thursday << "今天";
        QTest::newRow("early today") << thursday << QDateTime(QDate(2026, 12, 17), QTime(0, 0, 1)) << "今天";
        QTest::newRow("one day earlier") << thursday << thursday.addDays(-1) << "昨天";
        QTest::newRow("same week, monday") << thursday << QDateTime(QDate(2026, 12, 14), QTime(9, 0)) << "周一";
        QTest::newRow("same week, sunday") << thursday << QDateTime(QDate(2026, 12, 13), QTime(9, 0)) << "周日";
        QTest::newRow("earlier week") << thursday << QDateTime(QDate(2026, 12, 12), QTime(23, 59)) << "12月12日";
        QTest::newRow("earlier month") << thursday << QDateTime(QDate(2026, 11, 17), QTime(9, 0)) << "11月17日";
        // Across a month boundary the previous calendar day shows as month and day rather than as
        // yesterday.
        QTest::newRow("last day of previous month")
            << QDateTime(QDate(2026, 12, 1), QTime(8, 0)) << QDateTime(QDate(2026, 11, 30), QTime(22, 0))
            << "11月30日";
        // Here the earlier day falls before the Sunday week start, yet it still reads as yesterday
        // rather than as a month and day.
        QTest::newRow("yesterday across a week start")
            << QDateTime(QDate(2026, 12, 13), QTime(8, 0)) << QDateTime(QDate(2026, 12, 12), QTime(8, 0)) << "昨天";
        QTest::newRow("earlier year") << thursday << QDateTime(QDate(2025, 12, 17), QTime(9, 0)) << "2025年12月17日";
    }
    void dateTexts()
    {
        QFETCH(QDateTime, now);
        QFETCH(QDateTime, when);
        QFETCH(QString, text);
        // formatTime takes milliseconds since the epoch and an explicit now, so every row gives
        // the same result whatever the real clock says.
        QCOMPARE(Tools::formatTime(when.toMSecsSinceEpoch(), now), text);
    }

    // A time that is no sane number (a server's 1e308 or "x", read as the largest number and as 0)
    // shows no date.
    void noTime_data()
    {
        // Each row must give an empty string: zero, a negative time, both qint64 limits, and a
        // value past the largest four-digit year.
        QTest::addColumn<qint64>("millis");
        QTest::newRow("zero") << qint64(0);
        QTest::newRow("negative") << qint64(-86400000);
        QTest::newRow("largest") << std::numeric_limits<qint64>::max();
        QTest::newRow("smallest") << std::numeric_limits<qint64>::min();
        QTest::newRow("after the year 9999") << qint64(253402300800000);
    }
    void noTime()
    {
        QFETCH(qint64, millis);
        QCOMPARE(Tools::formatTime(millis, QDateTime(QDate(2026, 12, 17), QTime(15, 0))), QString());
    }

    void millisecondsAreDropped()
    {
        // 23:59:59.999 of yesterday is still yesterday, not today.
        const QDateTime now(QDate(2026, 12, 17), QTime(15, 0));
        // Were the milliseconds rounded to the nearest second, this instant would move to midnight
        // and read as today.
        const QDateTime lastMoment(QDate(2026, 12, 16), QTime(23, 59, 59, 999));
        QCOMPARE(Tools::formatTime(lastMoment.toMSecsSinceEpoch(), now), QStringLiteral("昨天"));
    }

    void flattenHTML_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("extra");
        QTest::addColumn<QString>("text");
        // Every complete <...> span is removed wherever it occurs, attributes included, while a
        // lone < with no closing > stays. Every occurrence of the extra string is removed too,
        // here each space.
        QTest::newRow("tags around a word") << "<b>站台</b>" << QString() << "站台";
        QTest::newRow("tag with attributes")
            << "步行<font color=\"red\">500</font>米" << QString() << "步行500米";
        QTest::newRow("no tags") << "乘坐128路" << QString() << "乘坐128路";
        QTest::newRow("unclosed tag kept") << "a<b" << QString() << "a<b";
        QTest::newRow("repeated tag removed everywhere") << "<br>a<br>b<br>" << QString() << "ab";
        QTest::newRow("extra text removed") << "<p>在 北站 上车</p>" << " " << "在北站上车";
        QTest::newRow("empty") << "" << QString() << "";
    }
    void flattenHTML()
    {
        QFETCH(QString, html);
        QFETCH(QString, extra);
        QFETCH(QString, text);
        QCOMPARE(Tools::flattenHTML(html, extra), text);
    }

    void cutString_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("result");
        // The result is the text between the start marker 在 and the end marker. A missing marker,
        // markers with nothing between them, or an end before the start all give a null string.
        QTest::newRow("boarding stop") << "步行200米，在北陵公园站上车" << "上车" << "北陵公园站";
        QTest::newRow("alighting stop") << "乘坐128路，在市府广场下车" << "下车" << "市府广场";
        QTest::newRow("end marker missing") << "在北陵公园站" << "上车" << QString();
        QTest::newRow("start marker missing") << "北陵公园站上车" << "上车" << QString();
        QTest::newRow("markers touch") << "在上车" << "上车" << QString();
        QTest::newRow("end before start") << "上车再在" << "上车" << QString();
    }
    void cutString()
    {
        QFETCH(QString, text);
        QFETCH(QString, end);
        QFETCH(QString, result);
        const QString cut = Tools::cutString(text, QStringLiteral("在"), end);
        QCOMPARE(cut, result);
        // A null and an empty QString compare equal, so isNull is checked on its own to require a
        // null result where the row expects one.
        QCOMPARE(cut.isNull(), result.isNull());
    }

    void colours()
    {
        // Hex values are read as 0xRRGGBB. The optional second argument is alpha as a fraction and
        // is compared within 0.001, because QColor keeps alpha as an integer channel.
        QCOMPARE(Tools::colorWithHex(0x458B00), QColor(0x45, 0x8B, 0x00));
        QVERIFY(qAbs(Tools::colorWithHex(0xF1EDE2, 0.5).alphaF() - 0.5) < 0.001);
        // The last argument 1 is full opacity, and only rgb() is compared, so alpha does not enter
        // the check.
        QCOMPARE(Tools::colorcolorWithRed(255, 128, 0, 1).rgb(), QColor(255, 128, 0).rgb());
        // The colour becomes a 1×1 image whose single pixel must hold the same red, green and
        // blue.
        const QImage pixel = Tools::imageWithColor(Tools::colorWithHex(0x3DB3CD));
        QCOMPARE(pixel.size(), QSize(1, 1));
        QCOMPARE(QColor(pixel.pixel(0, 0)), QColor(0x3D, 0xB3, 0xCD));
    }

    void deviceModel_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("name");
        // Known phone identifiers map to display names, and several identifiers may share one
        // name. An identifier not in the table, such as a tablet or simulator one, comes back
        // unchanged.
        QTest::newRow("known phone") << QByteArray("[device]\nmodel=iPhone7,2\n") << "iPhone 6";
        QTest::newRow("one of several ids") << QByteArray("[device]\nmodel=iPhone3,3\n") << "iPhone 4";
        QTest::newRow("small phone") << QByteArray("[device]\nmodel=iPhone4,1\n") << "iPhone 4S";
        QTest::newRow("tablet stays as given") << QByteArray("[device]\nmodel=iPad4,1\n") << "iPad4,1";
        QTest::newRow("simulator stays as given") << QByteArray("[device]\nmodel=x86_64\n") << "x86_64";
    }
    void deviceModel()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, name);
        // Each row gets its own TestHome, so the model written here is read fresh and does not
        // carry over to the next row.
        TestHome home;
        home.writeConfig(ini);
        QCOMPARE(Tools::deviceString(), name);
    }

    void deviceModelFallsBackToTheMachine()
    {
        // With no model configured, the result must equal the machine field from uname and must
        // not be empty.
        TestHome home;
        struct utsname info {};
        QCOMPARE(uname(&info), 0);
        QCOMPARE(Tools::deviceString(), QString::fromUtf8(info.machine));
        QVERIFY(!Tools::deviceString().isEmpty());
    }

    void scalingFollowsTheScreenWidth()
    {
        TestHome home;
        // Without a configured screen width the factor is 1; with 375 it is 375/320, about 1.17,
        // the ratio to 320.
        QCOMPARE(Tools::getScalingContrast(), 1.0);
        home.writeConfig("[device]\nscreenWidth=375\n");
        QCOMPARE(Tools::getScalingContrast(), 375.0 / 320.0);
    }

    void fittingShrinksAndKeepsTheCentre()
    {
        // The label starts 300 px wide with a 16 px font. Fitting it to 200 with padding 10 must
        // shrink the font, but to no less than 5 px, until the text is at most 180 px wide. The
        // width must then be the text width plus 10, the horizontal centre must stay within 1 px,
        // and y and height must not change.
        QLabel label(QStringLiteral("这是一条非常非常长的提示信息，它放不下一行的宽度"));
        label.setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
        label.setGeometry(10, 100, 300, 30);
        const int centre = label.geometry().center().x();
        Tools::fitWithTextField(&label, 200, 10);
        QVERIFY(label.font().pixelSize() < 16);
        QVERIFY(label.font().pixelSize() >= 5);
        const double textWidth = QFontMetricsF(label.font()).horizontalAdvance(label.text());
        QVERIFY(textWidth <= 180);
        QCOMPARE(label.width(), qRound(textWidth + 10));
        QVERIFY(qAbs(label.geometry().center().x() - centre) <= 1);
        QCOMPARE(label.y(), 100);
        QCOMPARE(label.height(), 30);

        // A text that fits keeps its size; the view narrows to the text plus the padding.
        QLineEdit field(QStringLiteral("短"));
        field.setFont(Fonts::fontWithName(QStringLiteral("Helvetica"), 16));
        field.setGeometry(0, 0, 300, 30);
        Tools::fitWithTextField(&field, 320, 10);
        QCOMPARE(field.font().pixelSize(), 16);
        QCOMPARE(field.width(), qRound(QFontMetricsF(field.font()).horizontalAdvance(field.text()) + 10));

        // Other views are left alone.
        QPushButton button(QStringLiteral("这是一条非常非常长的提示信息，它放不下一行的宽度"));
        button.setGeometry(10, 10, 300, 30);
        const QFont before = button.font();
        // A push button is neither a label nor a line edit, so even with text far wider than 100
        // px its geometry and font must stay as they were.
        Tools::fitWithTextField(&button, 100, 10);
        QCOMPARE(button.geometry(), QRect(10, 10, 300, 30));
        QCOMPARE(button.font(), before);
    }

    void measuringFitsTheAvailableWidth()
    {
        const QFont font = Fonts::fontWithName(QStringLiteral("Helvetica"), 16);
        const QString text = QStringLiteral("没有搜索到相关信息！没有搜索到相关信息！");
        // With 1000 available the width is exactly the text's one-line advance. With 120 and
        // padding 10, the result must be at most 100 wide and lower than the wide result.
        const QSizeF wide = Tools::stringWithFont(font, text, 1000, 10);
        QCOMPARE(wide.width(), QFontMetricsF(font).horizontalAdvance(text));
        const QSizeF narrow = Tools::stringWithFont(font, text, 120, 10);
        QVERIFY(narrow.width() <= 100);
        QVERIFY(narrow.height() < wide.height());
    }
};

// QTEST_MAIN creates a full application object, which the widget-based fitting tests need, unlike
// the GUI-less main used for hashing.
QTEST_MAIN(TestTools)
#include "tst_tools.moc"
