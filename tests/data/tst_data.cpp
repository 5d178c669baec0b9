#include "data/ChangeLog.h"
#include "db/Dates.h"
#include "data/Capitals.h"
#include "db/Numbers.h"
#include "data/PasswordHash.h"
#include "db/PgDialect.h"
#include "db/PgEngine.h"
#include "data/OutputFile.h"
#include "data/Backup.h"
#include "data/Books.h"
#include "data/Schema.h"
#include "db/Sql.h"
#include "data/DataModule.h"
#include "tests/support/TestSupport.h"
#include "widgets/LookupCombo.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QMutex>
#include <QTest>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QUrl>
#include <cmath>
#include <csignal>
#include <sys/resource.h>
#include <cstring>
#include <future>
#include <limits>
#include <thread>

class TestData : public QObject {
    Q_OBJECT
private slots:
    void capitals_data();
    void capitals();
    void plainNumbers_data();
    void plainNumbers();
    void plainFormAgreesWithItsDefinition();
    void roundTo_data();
    void roundTo();
    void numberTexts_data();
    void numberTexts();
    void numberReadingMatchesDefinition();
    void dates();

    void textComparesWithoutCase_data();
    void textComparesWithoutCase();
    void dateDiff_data();
    void dateDiff();
    void numberColumnsRefuseText_data();
    void numberColumnsRefuseText();
    void numberRefusalsNameTheColumn_data();
    void numberRefusalsNameTheColumn();
    void columnNamesAsWritten();
    void pageLimitOfAStatement_data();
    void pageLimitOfAStatement();
    void numbersReadEveryWayPlain_data();
    void numbersReadEveryWayPlain();
    void numbersReadBackPlain();
    void sumOverNoRowsIsEmpty();
    void sumsHaveNoBinaryNoise();
    void idsAreAutomatic();
    void quoteDoublingKeepsOneValue();
    void countsRows();
    void initialFile();
    void initRefusesExistingFile();
    void openErrorsSayWhatAndWhere();
    void sharedLookupListsKeepEachChoice();
    void lookupOnEmptyTable();
    void indexesServeTheSearches_data();
    void indexesServeTheSearches();
    void ownerPagesNeedNoSort();
    void lentConnectionRefusesOtherThreads();
    void transactionRollsBack();
    void schemaVersionIsKept();
    void serverUpgradesAnOlderDatabase();
    void serverOfVersion2TakesTheNewForm();
    void serverFoldsEveryLetter();
    void serverErrorsNameTheServer_data();
    void serverErrorsNameTheServer();
    void serverAddressOfAUrl_data();
    void serverAddressOfAUrl();
    void serverPasswordNeverShown();
    void serverErrorsInTheProgramsWords();
    void serverReconnectsAfterALostConnection();
    void fileErrorsInTheProgramsWords();
    void firstStartCreatesOnlyOnNewInstallation();
    void firstStartRefusesPlantedLinks_data();
    void firstStartRefusesPlantedLinks();
    void outputFileReplacesTheTargetOnlyWhenComplete();
};

// A statement ending in LIMIT n is read whole on a server (a page of a list); any other
// goes through a server cursor. A LIMIT inside parentheses, a comment or a text is no
// bound on the statement's rows.
void TestData::pageLimitOfAStatement_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("limit");
    QTest::newRow("page") << "SELECT * FROM UHouse WHERE ID > 5 ORDER BY ID LIMIT 256" << 256;
    QTest::newRow("closing semicolon, lower case") << "select 1 limit 3 ;" << 3;
    QTest::newRow("no limit") << "SELECT * FROM UHouse" << -1;
    QTest::newRow("limit in a subquery") << "SELECT * FROM UHouse WHERE ID IN (SELECT ID FROM UHouse LIMIT 5)" << -1;
    QTest::newRow("limit in a comment") << "SELECT * FROM UHouse -- LIMIT 5" << -1;
    QTest::newRow("limit in a text") << "SELECT * FROM UHouse WHERE Remark = 'LIMIT 5'" << -1;
    QTest::newRow("limit of a parameter") << "SELECT * FROM UHouse LIMIT ?" << -1;
    QTest::newRow("offset after limit") << "SELECT * FROM UHouse LIMIT 5 OFFSET 10" << -1;
}

void TestData::pageLimitOfAStatement()
{
    QFETCH(QString, sql);
    QFETCH(int, limit);
    QCOMPARE(PgDialect::rowLimit(PgDialect::translate(sql).text), limit);
}

void TestData::capitals_data()
{
    QTest::addColumn<double>("amount");
    QTest::addColumn<QString>("text");
    QTest::newRow("0.5") << 0.5 << "伍角";
    QTest::newRow("10") << 10.0 << "壹拾元整";
    QTest::newRow("36.9") << 36.9 << "叁拾陆元玖角";
    QTest::newRow("10.01") << 10.01 << "壹拾元零壹分";
    QTest::newRow("1000.5") << 1000.5 << "壹仟元伍角";
    QTest::newRow("1005.05") << 1005.05 << "壹仟零伍元零伍分";
    QTest::newRow("1234.56") << 1234.56 << "壹仟贰佰叁拾肆元伍角陆分";
    QTest::newRow("4500") << 4500.0 << "肆仟伍佰元整";
    QTest::newRow("30000.08") << 30000.08 << "叁万元零捌分";
    QTest::newRow("100000") << 100000.0 << "壹拾万元整";
    QTest::newRow("1000001") << 1000001.0 << "壹佰万零壹元整";
    QTest::newRow("120000000") << 120000000.0 << "壹亿贰仟万元整";
    QTest::newRow("half to even 0.125") << 0.125 << "壹角贰分";
    QTest::newRow("2.675 below the half") << 2.675 << "贰元陆角柒分";
    QTest::newRow("zero") << 0.0 << "";
    QTest::newRow("one fen") << 0.01 << "壹分";
    QTest::newRow("largest") << 9999999999999.99 << "玖万玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分";
}

void TestData::capitals()
{
    QFETCH(double, amount);
    QFETCH(QString, text);
    QCOMPARE(amountInCapitals(amount), text);
}

void TestData::plainNumbers_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("whole") << 1500.0 << "1500";
    QTest::newRow("one decimal") << 1234.5 << "1234.5";
    QTest::newRow("two decimals") << 87.25 << "87.25";
    QTest::newRow("2.50") << 2.50 << "2.5";
    QTest::newRow("100.0") << 100.0 << "100";
    QTest::newRow("product noise") << 3 * 0.1 << "0.3";
    QTest::newRow("negative") << -12.5 << "-12.5";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("large") << 123456789012.5 << "123456789012.5";
    QTest::newRow("fifteen digits") << 999999999999999.0 << "999999999999999";
    // Beyond what 15 digits show: the shortest digits in exponent form, never hundreds of
    // digits (1e308 once read as a number of 309 digits).
    QTest::newRow("10^15") << 1e15 << "1e+15";
    QTest::newRow("1e308") << 1e308 << "1e+308";
    QTest::newRow("largest") << -1.7976931348623157e308 << "-1.7976931348623157e+308";
    QTest::newRow("beyond 15 digits, all kept") << 1234567890123456789.0 << "1.2345678901234568e+18";
    // Never 0: such a value must not pass for an amount.
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "INF";
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "NaN";
}

void TestData::plainNumbers()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Numbers::plain(value), text);
}

// The plain form by its definition (15 significant digits, trailing zeros dropped, no
// exponent below 10^15, the shortest digits in exponent form from there on), against the program's, which takes a number's shortest text where that text
// already has the form: over amounts, areas and prices as stored, awkward binary values,
// and values right at powers of ten.
void TestData::plainFormAgreesWithItsDefinition()
{
    const auto byDefinition = [](double value) {
        if (std::fabs(value) >= 1e15)
            return QString::number(value, 'e', QLocale::FloatingPointShortest);
        // Digits before the point as printed in full.
        const QString whole = QString::number(std::trunc(std::fabs(value)), 'f', 0);
        const int intDigits = int(whole.size());
        QString s = QString::number(value, 'f', qMax(0, 15 - intDigits));
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        }
        return s == QLatin1String("-0") ? QStringLiteral("0") : s;
    };
    QVector<double> values;
    QRandomGenerator rng(20261210);
    for (int i = 0; i < 20000; ++i) {
        values << rng.bounded(100000000) / 100.0 << -rng.bounded(1000000) / 1000.0 << rng.bounded(1000) * 0.1
               << rng.bounded(1.0) * std::pow(10.0, rng.bounded(40) - 20);
        quint64 bits = rng.generate64();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any) && any != 0)
            values << any;
    }
    for (int e = -16; e <= 16; ++e) {
        const double p = std::pow(10.0, e);
        values << p << std::nextafter(p, 0.0) << std::nextafter(p, 1e300) << -p << p * 0.999999999999999;
    }
    values << 0.1 + 0.2 << 1.0 / 3 << 999999999999999.0 << 99999999999999.9 << 0.00000000000001 << 123456789012345.0;
    for (const double v : std::as_const(values))
        QCOMPARE(Numbers::plain(v), byDefinition(v));
}

void TestData::roundTo_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<double>("expected");
    QTest::newRow("1234.5 to yuan") << 1234.5 << 0 << 1234.0;
    QTest::newRow("1235.5 to yuan") << 1235.5 << 0 << 1236.0;
    QTest::newRow("1234.6 to yuan") << 1234.6 << 0 << 1235.0;
    QTest::newRow("two decimals") << 1.005 << 2 << 1.0; // 1.005 lies below the half
    QTest::newRow("exact half two decimals") << 0.125 << 2 << 0.12;
    QTest::newRow("negative") << -2.5 << 0 << -2.0;
}

void TestData::roundTo()
{
    QFETCH(double, value);
    QFETCH(int, decimals);
    QFETCH(double, expected);
    QCOMPARE(Numbers::roundTo(value, decimals), expected);
}

void TestData::numberTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::newRow("int") << "12" << true;
    QTest::newRow("decimal") << "12.5" << true;
    QTest::newRow("leading point") << ".5" << true;
    QTest::newRow("trailing point") << "5." << true;
    QTest::newRow("negative") << "-3" << true;
    QTest::newRow("two points") << "12..5" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("point") << "." << false;
    QTest::newRow("minus") << "-" << false;
    QTest::newRow("minus after digit") << "1-" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("beyond double") << "1e999" << false;
    QTest::newRow("negative beyond double") << "-1e999" << false;
    QTest::newRow("inf") << "inf" << false;
    QTest::newRow("nan") << "NaN" << false;
    QTest::newRow("large but finite") << "1e308" << true;
}

void TestData::numberTexts()
{
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QCOMPARE(Numbers::isNumber(text), isNumber);
    if (!isNumber)
        QVERIFY_THROWS_EXCEPTION(AppError, Numbers::toDouble(text));
}

void TestData::numberReadingMatchesDefinition()
{
    // The common texts are read without the pattern: every text must read exactly as the
    // pattern and the general reader read it, the same double to the bit (and the sign of
    // a zero), or be refused by both.
    static const QRegularExpression pattern(QStringLiteral("^\\s*[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?\\s*$"));
    auto byDefinition = [](const QString &t, double *v) {
        if (!pattern.match(t).hasMatch())
            return false;
        bool ok = false;
        *v = t.trimmed().toDouble(&ok);
        return ok && std::isfinite(*v);
    };
    QStringList texts{QStringLiteral("-0"), QStringLiteral("-0.0"), QStringLiteral("0."), QStringLiteral("-.5"),
                      QStringLiteral(".5."), QStringLiteral("--1"), QStringLiteral("1.-"), QStringLiteral("00012.50"),
                      QStringLiteral("9007199254740993"), QStringLiteral("0.1000000000000000055511151231257827"),
                      QStringLiteral("123456789012345678901234"), QStringLiteral("1234567890123456789012345"),
                      QStringLiteral("１２"), QStringLiteral("١٢"), QStringLiteral(" 12"), QStringLiteral("+12"),
                      QStringLiteral("12e3"), QStringLiteral("0x10"), QStringLiteral("1,5")};
    QRandomGenerator rng(20261211);
    const QString alphabet = QStringLiteral("0123456789.-");
    for (int i = 0; i < 200000; ++i) {
        QString t;
        const int n = int(rng.bounded(1, 27));
        for (int k = 0; k < n; ++k)
            t += alphabet.at(int(rng.bounded(k == 0 || rng.bounded(8) ? 11 : 12)));
        texts << t;
    }
    for (int i = 0; i < 20000; ++i)
        texts << QString::number(rng.bounded(100000000) / 100.0, 'f', int(rng.bounded(6)));
    for (const QString &t : std::as_const(texts)) {
        double expected = 0;
        const bool number = byDefinition(t, &expected);
        QCOMPARE(Numbers::isNumber(t), number);
        if (!number) {
            QVERIFY_THROWS_EXCEPTION(AppError, Numbers::toDouble(t));
            continue;
        }
        const double v = Numbers::toDouble(t);
        if (std::memcmp(&v, &expected, sizeof v) != 0)
            QFAIL(qPrintable(QStringLiteral("%1 read as %2, not %3").arg(t).arg(v, 0, 'g', 17).arg(expected, 0, 'g', 17)));
    }
}

void TestData::dates()
{
    QCOMPARE(Dates::format(QDate(2017, 10, 9)), QStringLiteral("2017-10-09"));
    QCOMPARE(Dates::tryParse(QStringLiteral("2017-3-5")), QDate(2017, 3, 5));
    QVERIFY(!Dates::tryParse(QStringLiteral("2017-2-31")).isValid());
    QVERIFY(!Dates::tryParse(QStringLiteral("")).isValid());
    QVERIFY_THROWS_EXCEPTION(AppError, Dates::parse(QStringLiteral("2023/01/01")));

    // The usual texts are read and written without the patterns and the locale: each must
    // give what the patterns and QDate's own formatting give.
    static const QRegularExpression dashes(QStringLiteral("^\\s*(\\d{4})-(\\d{1,2})-(\\d{1,2})\\s*$"));
    static const QRegularExpression usual(QStringLiteral("^\\s*(\\d{4})([-/.])(\\d{1,2})\\2(\\d{1,2})\\s*$"));
    auto byPattern = [](const QRegularExpression &re, const QString &t, int y, int m, int d) {
        const auto match = re.match(t);
        return match.hasMatch() ? QDate(match.captured(y).toInt(), match.captured(m).toInt(), match.captured(d).toInt())
                                : QDate();
    };
    QStringList texts{QStringLiteral(" 2024-1-2"), QStringLiteral("2024-1-2 "), QStringLiteral("２０２４-1-2"),
                      QStringLiteral("2024-01-02-"), QStringLiteral("2024-001-2"), QStringLiteral("2024/1.2"),
                      QStringLiteral("2024") + QChar(0) + QStringLiteral("1") + QChar(0) + QStringLiteral("2"), QStringLiteral("0000-01-01"), QStringLiteral("2024-02-29"),
                      QStringLiteral("2023-02-29"), QStringLiteral("12024-1-1")};
    QRandomGenerator rng(20261211);
    const QString alphabet = QStringLiteral("0123456789-/. x");
    for (int i = 0; i < 100000; ++i) {
        QString t;
        const int n = int(rng.bounded(6, 13));
        for (int k = 0; k < n; ++k)
            t += alphabet.at(int(rng.bounded(k >= 4 && k <= 7 ? 15 : 11)));
        texts << t;
    }
    for (int i = 0; i < 20000; ++i) {
        const QDate d = QDate(1, 1, 1).addDays(rng.bounded(3652058));
        texts << d.toString(QStringLiteral("yyyy-M-d")) << d.toString(QStringLiteral("yyyy/MM/dd"));
        QCOMPARE(Dates::format(d), d.toString(QStringLiteral("yyyy-MM-dd")));
    }
    for (const QString &t : std::as_const(texts)) {
        QCOMPARE(Dates::tryParse(t), byPattern(dashes, t, 1, 2, 3));
        QCOMPARE(Dates::fromUsualForm(t), byPattern(usual, t, 1, 3, 4));
    }
    QCOMPARE(Dates::format(QDate()), QDate().toString(QStringLiteral("yyyy-MM-dd")));
    QCOMPARE(Dates::format(QDate(-44, 3, 15)), QDate(-44, 3, 15).toString(QStringLiteral("yyyy-MM-dd")));
}

void TestData::textComparesWithoutCase_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<int>("count");
    QTest::newRow("= lower") << "theName = 'abc'" << 1;
    QTest::newRow("= upper") << "theName = 'ABC'" << 1;
    QTest::newRow("like") << "theName LIKE '%B%'" << 1;
    QTest::newRow("like empty pattern") << "Remark LIKE '%%'" << 2;
    QTest::newRow("chinese") << "theName = '东区'" << 1;
}

void TestData::textComparesWithoutCase()
{
    QFETCH(QString, where);
    QFETCH(int, count);
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('aBc', ''), ('东区', 'x')"));
    QCOMPARE(dataModule().countRows(QStringLiteral("SELECT ID FROM SArea WHERE ") + where), count);
}

void TestData::dateDiff_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QString>("years");
    QTest::newRow("year boundary") << "2023-12-31" << "2024-01-01" << "1";
    QTest::newRow("almost two years") << "2023-01-01" << "2024-12-31" << "1";
    QTest::newRow("same year") << "2024-01-10" << "2024-03-15" << "0";
    QTest::newRow("backwards") << "2025-01-01" << "2024-01-01" << "-1";
    QTest::newRow("three years") << "2021-05-05" << "2024-03-15" << "3";
    QTest::newRow("not a date") << "" << "2024-03-15" << "";
    QTest::newRow("impossible day") << "2023-02-30" << "2024-03-15" << "";
    QTest::newRow("short month and day") << "2023-1-5" << "2024-03-15" << "1";
    QTest::newRow("blanks around") << " 2022-12-31 " << "2024-03-15" << "2";
}

void TestData::dateDiff()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QString, years);
    TestDb db;
    QCOMPARE(db.scalar(QStringLiteral("SELECT DateDiff('yyyy', '%1', '%2')").arg(from, to)), years);
}

void TestData::numberColumnsRefuseText_data()
{
    QTest::addColumn<QString>("price");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("quoted number") << "'12.5'" << true;
    QTest::newRow("bare number") << "12.5" << true;
    QTest::newRow("two points") << "'12..5'" << false;
    QTest::newRow("empty text") << "''" << false;
    QTest::newRow("letters") << "'abc'" << false;
    QTest::newRow("infinity") << "'Infinity'" << false;
    QTest::newRow("not a number") << "'NaN'" << false;
    // Infinity once went in and read back as 0.
    QTest::newRow("text beyond double") << "'1e999'" << false;
    QTest::newRow("literal beyond double") << "1e999" << false;
    QTest::newRow("negative literal beyond double") << "-1e999" << false;
    QTest::newRow("literal with signed exponent") << "1e+999" << false;
    QTest::newRow("text INF") << "'INF'" << false;
    QTest::newRow("text NaN") << "'NaN'" << false;
}

void TestData::numberColumnsRefuseText()
{
    QFETCH(QString, price);
    QFETCH(bool, accepted);
    TestDb db;
    const QString sql = QStringLiteral("INSERT INTO SPrice (theName, Remark, thePrice) VALUES ('住宅', '', %1) ").arg(price);
    if (accepted) {
        dataModule().execute(sql);
        QCOMPARE(db.scalar(QStringLiteral("SELECT thePrice FROM SPrice")), QStringLiteral("12.5"));
        if (!TestDb::onServer())
            QCOMPARE(db.scalar(QStringLiteral("SELECT typeof(thePrice) FROM SPrice")), QStringLiteral("real"));
    } else {
        try {
            dataModule().execute(sql);
            QFAIL("stored");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("单价 不是有效的数字")), qPrintable(e.message()));
        }
        QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SPrice")), 0);
    }
}

void TestData::numberRefusalsNameTheColumn_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("label");
    QTest::newRow("insert") << "INSERT INTO UHouse (AName, theNum, theArea, thePrice) VALUES ('a', '1', '90.5.5', 2)" << "面积";
    QTest::newRow("insert, second number") << "INSERT INTO UHouse (AName, theNum, theArea, thePrice) VALUES ('a', '1', 90, '2,5')" << "单价";
    QTest::newRow("update") << "UPDATE SDept SET theName = 'x', theBM = 'ten' WHERE (ID = 1)" << "月份";
    QTest::newRow("update, not finite") << "UPDATE SDept SET theED = '-Infinity' WHERE (ID = 1)" << "日期";
    QTest::newRow("payment") << "INSERT INTO UCharge (HID, theNum, theMoney) VALUES (1, '2410100001', '')" << "收款金额";
}

void TestData::numberRefusalsNameTheColumn()
{
    QFETCH(QString, statement);
    QFETCH(QString, label);
    TestDb db;
    try {
        dataModule().execute(statement);
        QFAIL("stored");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("%1 不是有效的数字").arg(label));
        // The engine's own words stay for whoever supports the office.
        QVERIFY2(!e.detail().isEmpty() && e.detail() != e.message(), qPrintable(e.detail()));
    }
    // A bound value is refused in the same words.
    Statement ins(dataModule().db(), QStringLiteral("INSERT INTO UHouse (AName, theNum, theArea) VALUES (?, ?, ?)"));
    ins.bind(1, QStringLiteral("a"));
    ins.bind(2, QStringLiteral("2"));
    ins.bind(3, QStringLiteral("12..5"));
    try {
        ins.run();
        QFAIL("stored");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("面积 不是有效的数字"));
    }
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM UHouse")), 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT theBM FROM SDept")), QStringLiteral("10"));
}

void TestData::columnNamesAsWritten()
{
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SPrice (theName, thePrice) VALUES ('住宅', 2.5)"));
    const Rows r = dataModule().query(QStringLiteral("SELECT theName AS 房屋用途, thePrice, Remark AS \"Note\", ID FROM SPrice"));
    QCOMPARE(r.columns(), QStringList({QStringLiteral("房屋用途"), QStringLiteral("thePrice"), QStringLiteral("Note"), QStringLiteral("ID")}));
    const Rows all = dataModule().query(QStringLiteral("select * from SDept"));
    QCOMPARE(all.columns(), QStringList({QStringLiteral("ID"), QStringLiteral("theName"), QStringLiteral("F1"), QStringLiteral("theBM"),
                                         QStringLiteral("theBD"), QStringLiteral("theEM"), QStringLiteral("theED"),
                                         QStringLiteral("ReprintMark"), QStringLiteral("AnyDate")}));
    QCOMPARE(all.value(QStringLiteral("THEBM")), QStringLiteral("10"));
}

// Every way a number is read (a whole result, a list's cursor, a list's page kept as
// UTF-8) gives its plain form, whatever text the engine holds it in.
void TestData::numbersReadEveryWayPlain_data()
{
    QTest::addColumn<double>("value");
    const double values[] = {0, -0.0, 0.5, -0.5, 2.5, 100, 88.56, 0.1 + 0.2, 1.0 / 3, 123456789012345.0, 1234567890123456.0,
                             12345678901234.5, 0.00012345678901234, 0.000123456789012345, 1e-10, 1e20, -1e15, 99999.99,
                             1e15 + 0.5, 0.30000000000001, 1e-15};
    for (const double v : values)
        QTest::newRow(qPrintable(QString::number(v, 'g', 17))) << v;
}

void TestData::numbersReadEveryWayPlain()
{
    QFETCH(double, value);
    TestDb db;
    Statement insert(dataModule().db(), QStringLiteral("INSERT INTO SPrice (theName, thePrice) VALUES ('a', ?)"));
    insert.bind(1, value);
    insert.run();
    const QString plain = Numbers::plain(value);
    QCOMPARE(db.scalar(QStringLiteral("SELECT thePrice FROM SPrice")), plain);
    auto cursor = dataModule().db().cursor(QStringLiteral("SELECT thePrice FROM SPrice LIMIT 5"));
    QVERIFY(cursor->next());
    QCOMPARE(cursor->text(0), plain);
    QByteArray page;
    cursor->appendText(page, 0);
    QCOMPARE(QString::fromUtf8(page), plain);
    auto open = dataModule().db().cursor(QStringLiteral("SELECT thePrice FROM SPrice"));
    QVERIFY(open->next());
    QCOMPARE(open->text(0), plain);
    // The value itself comes back exactly, for a list's keys.
    QCOMPARE(open->value(0).toDouble(), value);
}

void TestData::numbersReadBackPlain()
{
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SPrice (theName, thePrice) VALUES ('a', '2.50'), ('b', '100.0'), ('c', 23.45)"));
    const Rows rows = dataModule().query(QStringLiteral("SELECT thePrice AS 单价 FROM SPrice ORDER BY ID"));
    QCOMPARE(rows.at(0, QStringLiteral("单价")), QStringLiteral("2.5"));
    QCOMPARE(rows.at(1, QStringLiteral("单价")), QStringLiteral("100"));
    QCOMPARE(rows.at(2, QStringLiteral("单价")), QStringLiteral("23.45"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("thePrice")) + QStringLiteral(" FROM SPrice")), QStringLiteral("125.95"));
    // Two finite values whose total no double holds: an error, not a blank, 0 or INF (the
    // server sums them exactly, beyond double precision, and is refused on reading).
    db.exec(QStringLiteral("INSERT INTO SPrice (theName, thePrice) VALUES ('d', 1e308), ('e', 1e308)"));
    // Each of them reads the same short way on both engines.
    QCOMPARE(db.scalar(QStringLiteral("SELECT thePrice FROM SPrice WHERE theName = 'd'")), QStringLiteral("1e+308"));
    try {
        db.scalar(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("thePrice")) + QStringLiteral(" FROM SPrice"));
        QFAIL("no error");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("合计超出范围"));
    }
    // A product beyond double precision: the file makes it infinite (the lists that compute
    // one guard it themselves), the server refuses it, in the operator's words.
    if (TestDb::onServer()) {
        try {
            db.scalar(QStringLiteral("SELECT thePrice * thePrice FROM SPrice WHERE theName = 'd'"));
            QFAIL("no error");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), QStringLiteral("数值超出范围，无法计算"));
        }
    }
    // Through a cursor too, as the lists and the export read.
    QVERIFY_THROWS_EXCEPTION(DbError, {
        auto cursor = dataModule().db().cursor(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("thePrice")) + QStringLiteral(" AS 合计 FROM SPrice"));
        while (cursor->next())
            (void)cursor->text(0);
    });
}

void TestData::sumOverNoRowsIsEmpty()
{
    TestDb db;
    const Rows rows = dataModule().query(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("theArea")) + QStringLiteral(" AS 面积 FROM UHouse WHERE (theDel = '否') "));
    QCOMPARE(rows.rowCount(), 1);
    QCOMPARE(rows.value(QStringLiteral("面积")), QString());
    // A null reads as the empty text; names are found without regard to case.
    QCOMPARE(rows.value(QStringLiteral("面积")), rows.at(0, 0));
}

void TestData::sumsHaveNoBinaryNoise()
{
    TestDb db;
    Transaction tx(dataModule().db());
    Statement ins(dataModule().db(), QStringLiteral("INSERT INTO UHouse (AName, theNum, theArea, thePrice, theDel) VALUES ('a', ?, ?, 1, '否')"));
    double naive = 0;
    for (int i = 0; i < 20000; ++i) {
        const double area = 55 + (i * 37 % 9500) / 100.0;
        naive += area;
        ins.bind(1, QString::number(i));
        ins.bind(2, area);
        ins.run();
    }
    tx.commit();
    const QString sum = db.scalar(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("theArea")) + QStringLiteral(" AS 面积 FROM UHouse WHERE (theDel = '否') "));
    QVERIFY2(sum.indexOf(QLatin1Char('.')) < 0 || sum.size() - sum.indexOf(QLatin1Char('.')) <= 3, qPrintable(sum));
    QCOMPARE(sum.toDouble(), Numbers::roundTo(naive, 2));
    // Whole numbers sum to a whole number; nulls are skipped; no rows give null.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("x")) + QStringLiteral(" FROM (SELECT 2 AS x UNION ALL SELECT 3 UNION ALL SELECT NULL) v")), QStringLiteral("5"));
    if (!TestDb::onServer())
        QCOMPARE(db.scalar(QStringLiteral("SELECT typeof(SUM(x)) FROM (SELECT 2 AS x UNION ALL SELECT 3) v")), QStringLiteral("integer"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ") + dataModule().db().exactSum(QStringLiteral("ID")) + QStringLiteral(" FROM UCharge")), QString());
}

void TestData::idsAreAutomatic()
{
    TestDb db;
    dataModule().execute(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('a', '') "));
    dataModule().execute(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('b', '') "));
    dataModule().execute(QStringLiteral("DELETE FROM SArea WHERE (ID = 2)"));
    dataModule().execute(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('c', '') "));
    // An ID is never handed out twice, not even after a delete.
    QCOMPARE(db.scalar(QStringLiteral("SELECT ID FROM SArea WHERE theName = 'c'")), QStringLiteral("3"));
}

void TestData::quoteDoublingKeepsOneValue()
{
    TestDb db;
    QCOMPARE(Sql::esc(QStringLiteral("O'Brien")), QStringLiteral("O''Brien"));
    const QString hostile = QStringLiteral("x'); DELETE FROM SUser; --");
    dataModule().execute(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('") + Sql::esc(hostile) + QStringLiteral("', '') "));
    QCOMPARE(db.scalar(QStringLiteral("SELECT theName FROM SArea")), hostile);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SUser")), 1);
}

void TestData::countsRows()
{
    TestDb db;
    QCOMPARE(dataModule().countRows(QStringLiteral("SELECT ID FROM SArea WHERE (theName = 'x')")), 0);
    db.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('x'), ('x'), ('X'), ('y')"));
    QCOMPARE(dataModule().countRows(QStringLiteral("SELECT ID FROM SArea WHERE (theName = 'x')")), 3);
}

void TestData::initialFile()
{
    TestDb db;
    const Rows dept = dataModule().query(QStringLiteral("SELECT * FROM SDept WHERE (ID = 1)"));
    QCOMPARE(dept.rowCount(), 1);
    QVERIFY(!dept.value(QStringLiteral("theName")).isEmpty());
    QVERIFY(!dept.value(QStringLiteral("F1")).isEmpty());
    QCOMPARE(dept.value(QStringLiteral("theBM")), QStringLiteral("10"));
    QCOMPARE(dept.value(QStringLiteral("theED")), QStringLiteral("10"));
    const Rows zd = dataModule().query(QStringLiteral("select * from SZD Where (theID = 1) "));
    QCOMPARE(zd.rowCount(), 1);
    for (int i = 1; i <= 17; ++i)
        QVERIFY2(!zd.value(QStringLiteral("F%1").arg(i, 2, 10, QLatin1Char('0'))).isEmpty(), qPrintable(QString::number(i)));
    QCOMPARE(zd.value(QStringLiteral("F03")), QStringLiteral("收款人："));
    // The first operator's initial password, stored as its hash.
    QVERIFY(PasswordHash::matches(db.scalar(QStringLiteral("SELECT thePass FROM SUser")), QStringLiteral("580913")));
    QVERIFY(PasswordHash::isHash(db.scalar(QStringLiteral("SELECT thePass FROM SUser"))));
    QCOMPARE(db.scalar(QStringLiteral("SELECT theMT FROM SUser")), QString());
}

void TestData::initRefusesExistingFile()
{
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('kept')"));
    dataModule().closeConnection();
    if (TestDb::onServer()) {
        QVERIFY_THROWS_EXCEPTION(DbError, Schema::createServer(db.path()));
        QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 1);
        QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SUser")), 1);
        return;
    }
    const QByteArray before = [&] { QFile f(db.path()); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    QVERIFY_THROWS_EXCEPTION(DbError, Schema::createFile(db.path()));
    QFile f(db.path());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 1);
}

void TestData::openErrorsSayWhatAndWhere()
{
    QTemporaryDir dir;
    Database d;
    const QString missing = dir.filePath(QStringLiteral("Data/db.edb"));
    try {
        d.open(missing, QStringLiteral("kqt472"));
        QFAIL("opened a missing file");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("找不到数据库文件")), qPrintable(e.message()));
        QVERIFY(e.message().contains(missing));
    }

    const QString path = dir.filePath(QStringLiteral("db.edb"));
    Schema::createFile(path);
    try {
        d.open(path, QStringLiteral("wrong"));
        QFAIL("opened with a wrong key");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("密码错误")), qPrintable(e.message()));
        QVERIFY(e.message().contains(path));
    }

    const QString junk = dir.filePath(QStringLiteral("junk.edb"));
    QFile f(junk);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    QVERIFY_THROWS_EXCEPTION(DbError, d.open(junk, QStringLiteral("kqt472")));
    QCOMPARE(QFileInfo(junk).size(), 8192); // nothing written into it
}

void TestData::sharedLookupListsKeepEachChoice()
{
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('东区'), ('西区'), ('南区')"));
    LookupCombo a, b;
    a.bind(dataModule().areaList());
    b.bind(dataModule().areaList());
    QCOMPARE(a.text(), QString()); // no choice to start with
    a.setKeyValue(QStringLiteral("西区"));
    b.setKeyValue(QStringLiteral("南区"));
    db.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('北区')"));
    LookupCombo c;
    c.bind(dataModule().areaList()); // refilling from another screen re-reads every box's list
    QCOMPARE(a.count(), 4);
    QCOMPARE(b.count(), 4);
    QCOMPARE(a.text(), QStringLiteral("西区"));
    QCOMPARE(b.text(), QStringLiteral("南区"));
    QCOMPARE(a.currentText(), QStringLiteral("西区"));
    a.setKeyValue(QStringLiteral("不存在"));
    QCOMPARE(a.text(), QString());
}

void TestData::lookupOnEmptyTable()
{
    TestDb db;
    LookupCombo a;
    a.bind(dataModule().paymentMethodList());
    QCOMPARE(a.count(), 0);
    QCOMPARE(a.text(), QString());
}

void TestData::indexesServeTheSearches_data()
{
    QTest::addColumn<QString>("statement");
    QTest::newRow("house look-up") << "SELECT * FROM UHouse WHERE (theDel = '否') AND (AName = 'a') AND (theNum = '1')";
    QTest::newRow("receipt numbering") << "SELECT ID FROM UCharge WHERE (theDate = '2024-10-10')";
    QTest::newRow("receipt print") << "SELECT * FROM UCharge WHERE (theNum = '2410100001')";
}

void TestData::indexesServeTheSearches()
{
    QFETCH(QString, statement);
    TestDb db;
    // The server would read a table this small whole; the plan shows whether an index can
    // serve the search at all.
    if (TestDb::onServer())
        db.exec(QStringLiteral("SET enable_seqscan = off"));
    const Rows plan = dataModule().query((TestDb::onServer() ? QStringLiteral("EXPLAIN ") : QStringLiteral("EXPLAIN QUERY PLAN ")) + statement);
    QString text;
    for (int r = 0; r < plan.rowCount(); ++r)
        text += plan.row(r).join(QLatin1Char(' '));
    QVERIFY2(text.contains(QStringLiteral("INDEX"), Qt::CaseInsensitive), qPrintable(text));
}

// The owner list's page, as the list reads it: on a server in the order of an index,
// without sorting each page's rows (the file sorts only the IDs of houses of one room).
void TestData::ownerPagesNeedNoSort()
{
    if (!TestDb::onServer())
        QSKIP("the file's engine orders equal rooms by ID in a small sort of its own");
    TestDb db;
    db.exec(QStringLiteral("SET enable_seqscan = off"));
    const QString page = QStringLiteral(
        "SELECT * FROM (SELECT AName AS 小区名称, theNum AS 房号, ID FROM UHouse WHERE (theDel = '否')) list "
        "ORDER BY 小区名称, 房号, ID LIMIT 256");
    const Rows plan = dataModule().query(QStringLiteral("EXPLAIN ") + page);
    QString text;
    for (int r = 0; r < plan.rowCount(); ++r)
        text += plan.row(r).join(QLatin1Char(' '));
    QVERIFY2(text.contains(QStringLiteral("INDEX"), Qt::CaseInsensitive), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("SORT"), Qt::CaseInsensitive), qPrintable(text));
}

// The window lends its connection to an import's thread: a statement of the window's
// thread meanwhile is refused in words, never run in the middle of the import's.
void TestData::lentConnectionRefusesOtherThreads()
{
    TestDb db;
    std::promise<void> lent, done;
    std::thread importer([&] {
        const Database::Loan loan(dataModule().db());
        dataModule().db().exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('借出')"));
        lent.set_value();
        done.get_future().wait();
    });
    lent.get_future().wait();
    QString refused;
    try {
        dataModule().db().select(QStringLiteral("SELECT ID FROM SArea"));
    } catch (const DbError &e) {
        refused = e.message();
    }
    done.set_value();
    importer.join();
    QCOMPARE(refused, QStringLiteral("数据库正在导入数据，请等导入完成后再试"));
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea WHERE theName = '借出'")), 1);
}

void TestData::transactionRollsBack()
{
    TestDb db;
    {
        Transaction tx(dataModule().db());
        dataModule().execute(QStringLiteral("INSERT INTO SArea (theName) VALUES ('a')"));
        // no commit: leaving the scope rolls back
    }
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 0);
}

void TestData::schemaVersionIsKept()
{
    TestDb db;
    QCOMPARE(dataModule().db().schemaVersion(), Schema::Version);
    dataModule().db().setSchemaVersion(Schema::Version + 1);
    const QString location = dataModule().db().path();
    dataModule().closeConnection();
    Database again;
    // A database of a newer program is refused, not read in a form this one does not know.
    try {
        again.open(location, QString::fromUtf8(Schema::DatabaseKey));
        QFAIL("opened a newer program's database");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("较新版本")), qPrintable(e.message()));
    }
}

// A server database as the program made it at version 2: no voids, no change record, no
// index of payments by house, no numbers taken back by a restore.
static void backToVersion2(const QString &url)
{
    Database old;
    old.create(url, QString()); // connects without upgrading
    dropAddedAfter(old, 6);
    old.exec(QStringLiteral("DROP TABLE UVoid; DROP TABLE ULog; DROP INDEX UCharge_HID; DROP TABLE UNumSkip; "
                            "ALTER TABLE SUser DROP COLUMN theRole; ALTER TABLE SDept DROP COLUMN ReprintMark; "
                            "ALTER TABLE SDept DROP COLUMN AnyDate; DROP TRIGGER ucharge_keep_update ON UCharge; "
                            "DROP TRIGGER ucharge_keep_delete ON UCharge; DROP TRIGGER ucharge_keep_truncate ON UCharge; "
                            "DROP FUNCTION cy_keep_books(); UPDATE cy_schema SET version = 2"));
    old.exec(QStringLiteral("DROP TRIGGER ucharge_figures_insert ON UCharge; DROP TRIGGER ucharge_figures_void ON UCharge; "
                            "DROP FUNCTION cy_day_figures(); DROP TABLE UDayFigure"));
    old.exec(QStringLiteral("DROP TRIGGER uhouse_figures_insert ON UHouse; DROP TRIGGER uhouse_figures_update ON UHouse; "
                            "DROP TRIGGER uhouse_figures_delete ON UHouse; DROP FUNCTION cy_house_figures(); DROP TABLE UHouseFigure"));
}

void TestData::serverUpgradesAnOlderDatabase()
{
    SERVER_ONLY();
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('阳光小区', '')"));
    const QString url = dataModule().db().path();
    dataModule().closeConnection();
    backToVersion2(url);
    auto inspect = [&](QStringList *tables) {
        Database raw;
        raw.create(url, QString());
        *tables = raw.tables();
        return raw.schemaVersion();
    };
    QStringList tables;

    // Killed in the middle of the step: the database stays at version 2, whole.
    Schema::setUpgradeInterruption([] { throw DbError(QStringLiteral("killed"), QString()); });
    try {
        Database interrupted;
        interrupted.open(url, QString());
        Schema::setUpgradeInterruption({});
        QFAIL("opened while the upgrade was interrupted");
    } catch (const DbError &e) {
        Schema::setUpgradeInterruption({});
        QVERIFY2(e.message().contains(QStringLiteral("无法升级数据库")) && e.message().contains(QStringLiteral("保持原样")),
                 qPrintable(e.message()));
    }
    QCOMPARE(inspect(&tables), 2);
    QVERIFY(!tables.contains(QStringLiteral("uvoid")) && !tables.contains(QStringLiteral("ulog"))
            && !tables.contains(QStringLiteral("unumskip")));

    // Two desks opening it at once: one upgrades, the other waits and finds it done.
    QString failures;
    QMutex lock;
    auto desk = [&] {
        try {
            Database d;
            d.open(url, QString());
        } catch (const DbError &e) {
            QMutexLocker hold(&lock);
            failures += e.message();
        }
    };
    std::thread first(desk), second(desk);
    first.join();
    second.join();
    QCOMPARE(failures, QString());
    QCOMPARE(inspect(&tables), Schema::Version);
    QVERIFY(tables.contains(QStringLiteral("uvoid")) && tables.contains(QStringLiteral("ulog"))
            && tables.contains(QStringLiteral("unumskip")));

    // The program works on it as on a new database, the earlier rows kept.
    db.login();
    ChangeLog::record({QStringLiteral("测试"), QStringLiteral("SArea"), {}, QStringLiteral("阳光小区"), {}, QStringLiteral("升级后")});
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM ULog")), 1);
    QCOMPARE(db.scalar(QStringLiteral("SELECT theName FROM SArea")), QStringLiteral("阳光小区"));
}

// A server database exactly as the program first made them, at version 2: these statements
// are kept as they were, whatever the description of the tables says today.
const char *const kServerVersion2 = R"SQL(
CREATE EXTENSION IF NOT EXISTS citext;
CREATE TABLE SUser (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  theName citext,
  thePass citext,
  Remark citext,
  theMT citext,
  theHT citext,
  theAN citext
);
CREATE TABLE SArea (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  theName citext,
  Remark citext
);
CREATE TABLE SMType (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  theName citext,
  Remark citext
);
CREATE TABLE SPrice (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  theName citext,
  thePrice double precision CONSTRAINT theprice_number CHECK (thePrice NOT IN ('Infinity', '-Infinity', 'NaN')),
  Remark citext
);
CREATE TABLE SDept (
  ID bigint PRIMARY KEY,
  theName citext,
  F1 citext,
  theBM double precision CONSTRAINT thebm_number CHECK (theBM NOT IN ('Infinity', '-Infinity', 'NaN')),
  theBD double precision CONSTRAINT thebd_number CHECK (theBD NOT IN ('Infinity', '-Infinity', 'NaN')),
  theEM double precision CONSTRAINT theem_number CHECK (theEM NOT IN ('Infinity', '-Infinity', 'NaN')),
  theED double precision CONSTRAINT theed_number CHECK (theED NOT IN ('Infinity', '-Infinity', 'NaN'))
);
CREATE TABLE SZD (
  theID bigint PRIMARY KEY,
  F01 text, F02 text, F03 text, F04 text, F05 text, F06 text, F07 text, F08 text,
  F09 text, F10 text, F11 text, F12 text, F13 text, F14 text, F15 text, F16 text, F17 text
);
CREATE TABLE UHouse (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  AName citext,
  theNum citext,
  theArea double precision CONSTRAINT thearea_number CHECK (theArea NOT IN ('Infinity', '-Infinity', 'NaN')),
  HType citext,
  thePrice double precision CONSTRAINT theprice_number CHECK (thePrice NOT IN ('Infinity', '-Infinity', 'NaN')),
  EndDate citext,
  theName citext,
  thePhone citext,
  Remark citext,
  theDel citext,
  theDate citext,
  UName citext
);
CREATE TABLE UCharge (
  ID bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  HID double precision CONSTRAINT hid_number CHECK (HID NOT IN ('Infinity', '-Infinity', 'NaN')),
  theNum citext,
  myDate citext,
  AName citext,
  HNum citext,
  HArea double precision CONSTRAINT harea_number CHECK (HArea NOT IN ('Infinity', '-Infinity', 'NaN')),
  HPrice double precision CONSTRAINT hprice_number CHECK (HPrice NOT IN ('Infinity', '-Infinity', 'NaN')),
  HName citext,
  theCount double precision CONSTRAINT thecount_number CHECK (theCount NOT IN ('Infinity', '-Infinity', 'NaN')),
  QSDate citext,
  JZDate citext,
  theMoney double precision CONSTRAINT themoney_number CHECK (theMoney NOT IN ('Infinity', '-Infinity', 'NaN')),
  theDX citext,
  MType citext,
  theSKR citext,
  Remark citext,
  theDel citext,
  theDate citext,
  UName citext
);
CREATE INDEX UHouse_Area_Num ON UHouse (AName, theNum, theDel, ID);
CREATE INDEX UHouse_EndDate ON UHouse (EndDate);
CREATE INDEX UCharge_theDate ON UCharge (theDate);
CREATE INDEX UCharge_theNum ON UCharge (theNum);
CREATE INDEX UCharge_myDate ON UCharge (myDate);
CREATE INDEX SUser_theName ON SUser (theName);
CREATE TABLE cy_schema (version integer NOT NULL);
INSERT INTO cy_schema (version) VALUES (2);
)SQL";

// The form of a server database: every column with its type, every constraint and every
// index, as the server itself describes them.
static QStringList serverFormOf(const QString &url)
{
    Database db;
    db.create(url, QString()); // connects without upgrading
    QStringList out;
    const auto add = [&](const QString &sql) {
        const Rows rows = db.select(sql);
        for (int r = 0; r < rows.rowCount(); ++r) {
            QStringList fields;
            for (int c = 0; c < int(rows.columns().size()); ++c)
                fields << rows.at(r, c);
            out << fields.join(QLatin1Char('|'));
        }
    };
    add(QStringLiteral("SELECT table_name, ordinal_position, column_name, udt_name, is_nullable, column_default, is_identity "
                       "FROM information_schema.columns WHERE table_schema = current_schema() ORDER BY 1, 2"));
    add(QStringLiteral("SELECT c.relname, k.conname, pg_get_constraintdef(k.oid) FROM pg_constraint k "
                       "JOIN pg_class c ON c.oid = k.conrelid JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "WHERE n.nspname = current_schema() ORDER BY 1, 2"));
    add(QStringLiteral("SELECT tablename, indexname, indexdef FROM pg_indexes WHERE schemaname = current_schema() ORDER BY 1, 2"));
    add(QStringLiteral("SELECT event_object_table, trigger_name, event_manipulation, action_timing, action_condition, "
                       "action_statement FROM information_schema.triggers WHERE trigger_schema = current_schema() ORDER BY 1, 2, 3"));
    return out;
}

void TestData::serverOfVersion2TakesTheNewForm()
{
    SERVER_ONLY();
    const QString oldUrl = TestDb::newServerDatabase(), newUrl = TestDb::newServerDatabase();
    const auto drop = qScopeGuard([&] {
        TestDb::dropServerDatabase(oldUrl);
        TestDb::dropServerDatabase(newUrl);
    });
    {
        Database old;
        old.create(oldUrl, QString());
        old.exec(QString::fromUtf8(kServerVersion2));
        // Payments of that version, one voided: it kept no record of either.
        old.exec(QStringLiteral("INSERT INTO UCharge (HID, theNum, AName, HNum, theMoney, theDel, theDate) VALUES "
                                "(1, '2410100001', '阳光小区', '1-101', 2013.75, '否', '2024-10-10'), "
                                "(2, '2410100002', '阳光小区', '1-102', 100, '是', '2024-10-10')"));
    }
    {
        Database upgraded;
        upgraded.open(oldUrl, QString());
        QCOMPARE(upgraded.schemaVersion(), Schema::Version);
        // The books sealed: a record for each payment and the void, made by the upgrade,
        // the chain whole.
        QCOMPARE(upgraded.scalar(QStringLiteral("SELECT COUNT(*) FROM ULog WHERE UName = '系统升级'")), QStringLiteral("3"));
        QVERIFY(upgraded.scalar(QStringLiteral("SELECT theChange FROM ULog WHERE theAction = '作废收费'"))
                    .startsWith(QStringLiteral("单号 2410100002，金额 100（")));
        QVERIFY(Books::verify(upgraded).isEmpty());
        QVERIFY(Backup::checkAccounts(upgraded).isEmpty());
    }
    Schema::createServer(newUrl);
    const QStringList upgraded = serverFormOf(oldUrl), fresh = serverFormOf(newUrl);
    QVERIFY(fresh.filter(QStringLiteral("thearea_number")).size() == 1);
    QCOMPARE(upgraded, fresh);
}

void TestData::serverFoldsEveryLetter()
{
    SERVER_ONLY();
    TestDb db;
    db.exec(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('Ａ区', ''), ('Élan', ''), ('b', ''), ('ä', '')"));
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea WHERE (theName = 'ａ区')")), 1);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea WHERE (theName LIKE 'é%')")), 1);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea WHERE (theName IN ('Ä', 'B'))")), 2);
    // With the program's escape character written out, a backslash is an ordinary
    // character in a pattern, as on the file.
    db.exec(QStringLiteral("INSERT INTO SArea (theName, Remark) VALUES ('a\\b', '')"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT theName FROM SArea WHERE (theName LIKE '%a\\b%' ESCAPE '!')")), QStringLiteral("a\\b"));
}

void TestData::serverErrorsNameTheServer_data()
{
    QTest::addColumn<QString>("change"); // what is wrong with the test server's URL
    QTest::addColumn<QString>("says");
    QTest::newRow("unreachable") << "port" << "无法连接数据库服务器";
    QTest::newRow("no such database") << "database" << "上没有这个数据库";
    QTest::newRow("login refused") << "user" << "拒绝登录";
}

void TestData::serverErrorsNameTheServer()
{
    SERVER_ONLY();
    QFETCH(QString, change);
    QFETCH(QString, says);
    QUrl url(TestDb::server());
    url.setPassword(QStringLiteral("s3cret-word"));
    if (change == QLatin1String("port"))
        url.setPort(1);
    else if (change == QLatin1String("database"))
        url.setPath(QStringLiteral("/no_such_database"));
    else
        url.setUserName(QStringLiteral("nobody_here"));
    // The login window's first query opens the connection and shows what went wrong.
    dataModule().setConnection(url.toString(), QString());
    try {
        dataModule().db();
        QFAIL("connected");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(says), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QStringLiteral("%1:%2").arg(url.host()).arg(url.port())), qPrintable(e.message()));
        QVERIFY2(!e.message().contains(QStringLiteral("s3cret")), qPrintable(e.message()));
    }
    dataModule().closeConnection();
}

void TestData::serverAddressOfAUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("forLibpq");
    QTest::newRow("no password") << "postgresql://chengyue@server:5432/chengyue" << "chengyue@server:5432/chengyue" << ""
                                 << "postgresql://chengyue@server:5432/chengyue";
    QTest::newRow("password") << "postgresql://chengyue:secret@server/chengyue" << "chengyue@server/chengyue" << "secret"
                              << "postgresql://chengyue@server/chengyue";
    // Typed as it is: the user's part ends at the last '@'.
    QTest::newRow("@ in the password") << "postgresql://u:p@ss@server:5432/db" << "u@server:5432/db" << "p@ss"
                                       << "postgresql://u@server:5432/db";
    QTest::newRow("/ in the password") << "postgresql://u:a/b@server/db" << "u@server/db" << "a/b" << "postgresql://u@server/db";
    QTest::newRow("% in the password") << "postgresql://u:100%sure@server/db" << "u@server/db" << "100%sure"
                                       << "postgresql://u@server/db";
    QTest::newRow(": and ? in the password") << "postgresql://u:a:b?c@server/db" << "u@server/db" << "a:b?c"
                                             << "postgresql://u@server/db";
    QTest::newRow("percent-encoded") << "postgresql://u:p%40ss%2Fw%25@server/db" << "u@server/db" << "p@ss/w%"
                                     << "postgresql://u@server/db";
    QTest::newRow("@ among the parameters") << "postgresql://u:pw@server/db?sslmode=require&application_name=a@b"
                                            << "u@server/db" << "pw" << "postgresql://u@server/db?sslmode=require&application_name=a@b";
    QTest::newRow("password as a parameter") << "postgresql://u@server/db?password=x%26y&sslmode=disable" << "u@server/db"
                                             << "x&y" << "postgresql://u@server/db?sslmode=disable";
    QTest::newRow("encoded user") << "postgres://a%40b:pw@server/db" << "a@b@server/db" << "pw" << "postgres://a%40b@server/db";
    QTest::newRow("no user") << "postgresql://server/db" << "server/db" << "" << "postgresql://server/db";
    QTest::newRow("socket folder") << "postgresql://u@%2Frun%2Fpostgresql/db" << "u@/run/postgresql/db" << ""
                                   << "postgresql://u@%2Frun%2Fpostgresql/db";
}

void TestData::serverAddressOfAUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, shown);
    QFETCH(QString, password);
    QFETCH(QString, forLibpq);
    const PgEngine::Address a = PgEngine::address(url);
    QCOMPARE(a.shown, shown);
    QCOMPARE(Database::shownLocation(url), shown);
    QCOMPARE(a.password, password);
    QCOMPARE(a.forLibpq, forLibpq);
    if (!password.isEmpty()) {
        // Every form of it is kept out of a text, the typed one too.
        const QString text = QStringLiteral("connect to %1 failed: %2 / %3").arg(url, password, QString::fromLatin1(QUrl::toPercentEncoding(password)));
        const QString hidden = Database::withoutPassword(text, url);
        QVERIFY2(!hidden.contains(password), qPrintable(hidden));
        QVERIFY2(!hidden.contains(QString::fromLatin1(QUrl::toPercentEncoding(password))), qPrintable(hidden));
    }
}

// A password holding '@', '/', '%', ':' and '?' works typed as it is or percent-encoded,
// and no message of the program or the admin tool ever shows it, whatever the server and
// libpq say (the test server asks the role cy_password for its password).
void TestData::serverPasswordNeverShown()
{
    SERVER_ONLY();
    const QString password = QStringLiteral("p@ss/w%rd:1?");
    const QString wrong = QStringLiteral("p@ss/w%rd:2?");
    {
        Database admin;
        admin.open(TestDb::server(), QString());
        if (admin.count(QStringLiteral("SELECT rolname FROM pg_roles WHERE rolname = 'cy_password'")) == 0)
            admin.exec(QStringLiteral("CREATE ROLE cy_password LOGIN"));
        admin.exec(QStringLiteral("ALTER ROLE cy_password PASSWORD '%1'").arg(password));
    }
    // Only what the URL says: no password file, no password in the environment.
    const QByteArray passFile = qgetenv("PGPASSFILE");
    const QByteArray passWord = qgetenv("PGPASSWORD");
    qputenv("PGPASSFILE", "/nonexistent/pgpass");
    qunsetenv("PGPASSWORD");
    const auto restore = qScopeGuard([&] {
        passFile.isNull() ? qunsetenv("PGPASSFILE") : qputenv("PGPASSFILE", passFile);
        if (!passWord.isNull())
            qputenv("PGPASSWORD", passWord);
    });
    const QUrl server(TestDb::server());
    const QString hostPort = server.host() + QLatin1Char(':') + QString::number(server.port());
    // Put together without arg(): a password's "%2F" is no place for a value.
    const auto url = [&](const QString &userInfo, const QString &parameters = QString()) {
        return QStringLiteral("postgresql://") + userInfo + QLatin1Char('@') + hostPort + QStringLiteral("/postgres") + parameters;
    };
    const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(password));
    for (const QString &u : {url(QStringLiteral("cy_password:") + password), url(QStringLiteral("cy_password:") + encoded),
                             url(QStringLiteral("cy_password"), QStringLiteral("?password=") + encoded)}) {
        Database d;
        try {
            d.open(u, QString());
        } catch (const DbError &e) {
            QFAIL(qPrintable(u + QStringLiteral(": ") + e.message() + QStringLiteral(" / ") + e.detail()));
        }
        QCOMPARE(d.scalar(QStringLiteral("SELECT current_user")), QStringLiteral("cy_password"));
        QCOMPARE(Database::shownLocation(u), QStringLiteral("cy_password@") + hostPort + QStringLiteral("/postgres"));
    }

    // No part of the wrong password comes back in what the operator or support sees.
    const auto showsNoPassword = [&](const QString &text) {
        for (const QString &part : {wrong, QStringLiteral("ss/w"), QStringLiteral("w%rd"), QStringLiteral("rd:2"),
                                    QString::fromLatin1(QUrl::toPercentEncoding(wrong))})
            if (text.contains(part))
                return false;
        return true;
    };
    const struct {
        QString url;
        QString says;
        QString serverSays;
    } cases[] = {
        {url(QStringLiteral("cy_password:") + wrong), QStringLiteral("拒绝登录"), QStringLiteral("password authentication failed")},
        {url(QStringLiteral("cy_password")), QStringLiteral("要求密码"), QStringLiteral("no password supplied")},
    };
    for (const auto &c : cases) {
        dataModule().setConnection(c.url, QString());
        try {
            dataModule().db();
            QFAIL("connected");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(c.says) && e.message().contains(server.host()), qPrintable(e.message()));
            // The program's words for the operator, libpq's for support in the detail.
            QVERIFY2(!e.message().contains(c.serverSays) && !e.message().contains(QLatin1String("fe_sendauth")), qPrintable(e.message()));
            QVERIFY2(e.detail().contains(c.serverSays), qPrintable(e.detail()));
            for (const QString &text : {e.message(), e.detail(), e.statement()})
                QVERIFY2(showsNoPassword(text), qPrintable(text));
        }
        dataModule().closeConnection();
        QString out, err;
        QCOMPARE(runAdmin({"sql", "--db", c.url, "SELECT 1"}, &out, &err), 1);
        QVERIFY2(err.contains(c.says) && showsNoPassword(err), qPrintable(err));
    }
    // A URL libpq could not read at all (a bad percent sign beside the password).
    QString out, err;
    QVERIFY(runAdmin({"sql", "--db", QStringLiteral("postgresql://cy_password:") + wrong + QLatin1Char('@') + hostPort + QStringLiteral("/post%zzgres"),
                      "SELECT 1"}, &out, &err) != 0);
    QVERIFY2(showsNoPassword(err), qPrintable(err));
}

// What went wrong on the server is said in the program's words, the server's own words
// as the detail (shown under 显示详情), mapped by the server's error code.
void TestData::serverErrorsInTheProgramsWords()
{
    SERVER_ONLY();
    TestDb db;
    Database &own = dataModule().db();
    const auto inWords = [](const DbError &e, const QString &says, const QString &serverSays) {
        return e.message().contains(says) && !e.message().contains(serverSays) && e.detail().contains(serverSays);
    };

    // A server that lets the desk only read.
    own.exec(QStringLiteral("SET default_transaction_read_only = on"));
    try {
        Transaction tx(own);
        own.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('x')"));
        tx.commit();
        QFAIL("written into a read-only database");
    } catch (const DbError &e) {
        QVERIFY2(inWords(e, QStringLiteral("只能读取"), QStringLiteral("read-only transaction")) && e.message().contains(QStringLiteral("没有完成")),
                 qPrintable(e.message() + QLatin1Char('|') + e.detail()));
    }
    own.exec(QStringLiteral("SET default_transaction_read_only = off"));

    // Another desk holds the writers' lock longer than this desk waits.
    {
        Database other;
        other.open(db.path(), QString());
        Transaction held(other);
        own.exec(QStringLiteral("SET lock_timeout = '300ms'"));
        try {
            Transaction tx(own);
            QFAIL("took the lock another desk holds");
        } catch (const DbError &e) {
            QVERIFY2(inWords(e, QStringLiteral("另一台电脑"), QStringLiteral("lock timeout")), qPrintable(e.message() + QLatin1Char('|') + e.detail()));
        }
        own.exec(QStringLiteral("SET lock_timeout = '%1ms'").arg(Database::BusyTimeoutMs));
    }

    // A commit the server refuses (a check it keeps until the commit).
    own.exec(QStringLiteral("CREATE TABLE cy_deferred (x integer UNIQUE DEFERRABLE INITIALLY DEFERRED)"));
    try {
        Transaction tx(own);
        own.exec(QStringLiteral("INSERT INTO cy_deferred VALUES (1)"));
        own.exec(QStringLiteral("INSERT INTO cy_deferred VALUES (1)"));
        tx.commit();
        QFAIL("committed");
    } catch (const DbError &e) {
        QVERIFY2(inWords(e, QStringLiteral("什么也没有保存"), QStringLiteral("duplicate key")), qPrintable(e.message() + QLatin1Char('|') + e.detail()));
    }
    QCOMPARE(db.count(QStringLiteral("SELECT x FROM cy_deferred")), 0);
    // The connection goes on after each of them.
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 0);
}

void TestData::serverReconnectsAfterALostConnection()
{
    SERVER_ONLY();
    TestDb db;
    Database &own = dataModule().db();
    Database other;
    other.open(db.path(), QString());
    // The server ends a connection's session, as when it restarts, and it is gone before
    // the next action.
    const auto endSession = [&](Database &d) {
        const QString pid = d.scalar(QStringLiteral("SELECT pg_backend_pid()"));
        other.exec(QStringLiteral("SELECT pg_terminate_backend(%1)").arg(pid));
        QDeadlineTimer gone(10000);
        while (other.count(QStringLiteral("SELECT pid FROM pg_stat_activity WHERE pid = %1").arg(pid)) != 0 && !gone.hasExpired())
            QTest::qWait(5);
        return pid;
    };

    // Between two actions: the next one works at once, on a new connection.
    QString before = endSession(own);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SUser")), 1);
    QVERIFY(own.scalar(QStringLiteral("SELECT pg_backend_pid()")) != before);
    endSession(own);
    {
        Transaction tx(own);
        own.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('after the restart')"));
        tx.commit();
    }
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 1);

    // A list's connection: its next list reads; a list open while the session ended is lost
    // (its next rows are not read), the connection is not.
    own.exec(QStringLiteral("INSERT INTO SArea (theName) SELECT 'a' || g FROM generate_series(1, 600) AS g"));
    std::unique_ptr<Database> reader = own.openReader();
    QVERIFY(reader->cursor(QStringLiteral("SELECT ID FROM SArea"))->next());
    endSession(*reader);
    {
        auto list = reader->cursor(QStringLiteral("SELECT ID FROM SArea ORDER BY ID"));
        QVERIFY(list->next());
        endSession(*reader);
        try {
            while (list->next()) {
            }
            QFAIL("read on a lost connection");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("连接已断开")), qPrintable(e.message()));
        }
    }
    int rows = 0;
    for (auto list = reader->cursor(QStringLiteral("SELECT ID FROM SArea ORDER BY ID")); list->next();)
        ++rows;
    QCOMPARE(rows, 601);

    // Lost inside a transaction: nothing of it is kept, and the transaction is not
    // continued on a new connection behind the operator's back.
    try {
        Transaction tx(own);
        own.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('half')"));
        endSession(own);
        own.exec(QStringLiteral("INSERT INTO SArea (theName) VALUES ('other half')"));
        tx.commit();
        QFAIL("committed on a lost connection");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(QStringLiteral("连接已断开")), qPrintable(e.message()));
    }
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea WHERE theName LIKE '%half'")), 0);
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 601);
}

// The file's refusals in the program's words too: a value a number column refuses names
// the column (the statement that held it as the detail), a disk that takes no more says so
// (the engine's words as the detail).
void TestData::fileErrorsInTheProgramsWords()
{
    SKIP_ON_SERVER("the file's own engine");
    TestDb db;
    try {
        db.exec(QStringLiteral("INSERT INTO SPrice (theName, thePrice) VALUES ('x', '12..5')"));
        QFAIL("stored");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), QStringLiteral("单价 不是有效的数字"));
        QVERIFY2(!e.detail().contains(QLatin1String("CHECK constraint")) && e.detail().contains(QLatin1String("12..5")), qPrintable(e.detail()));
    }

    // No file of this process may grow past a few bytes: the disk is full.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    tight.rlim_cur = 1024;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &tight), 0);
    try {
        db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                               "INSERT INTO SArea (theName, Remark) SELECT 'area ' || i, hex(randomblob(200)) FROM n"));
        setrlimit(RLIMIT_FSIZE, &old);
        QFAIL("stored beyond the disk");
    } catch (const DbError &e) {
        setrlimit(RLIMIT_FSIZE, &old);
        static const QRegularExpression latin(QStringLiteral("[A-Za-z]"));
        QVERIFY2(e.message().contains(QStringLiteral("没有完成")) && !e.message().contains(latin), qPrintable(e.message()));
        QVERIFY2(e.detail().contains(QLatin1String("disk")), qPrintable(e.detail()));
    }
    QCOMPARE(db.count(QStringLiteral("SELECT ID FROM SArea")), 0);
}

void TestData::firstStartCreatesOnlyOnNewInstallation()
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const QString path = dir.filePath(QStringLiteral("Data/db.edb"));
    QVERIFY(!Schema::createOnFirstStart(path)); // no note: a missing file stays missing
    QVERIFY(!QFileInfo::exists(path));
    QFile note(dir.filePath(QStringLiteral("Data/first-start")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    QVERIFY(Schema::createOnFirstStart(path));
    QVERIFY(QFileInfo::exists(path));
    QVERIFY(!note.exists());
    // Read and written by the owner and the group of the program's users, nobody else.
    QCOMPARE(QFileInfo(path).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser
                                                | QFile::ReadGroup | QFile::WriteGroup);
    // A note put back beside a file in use (installed again) is removed, the file kept.
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    const qint64 size = QFileInfo(path).size();
    QVERIFY(!Schema::createOnFirstStart(path));
    QVERIFY(!note.exists());
    QCOMPARE(QFileInfo(path).size(), size);
    Database d;
    d.open(path, QStringLiteral("kqt472"));
    QCOMPARE(d.scalar(QStringLiteral("SELECT theName FROM SUser")), QStringLiteral("管理员"));
}

void TestData::firstStartRefusesPlantedLinks_data()
{
    QTest::addColumn<QString>("linkName");  // what is planted in Data/
    QTest::addColumn<bool>("targetExists"); // whether the link points at an existing file
    QTest::newRow("database, dangling") << "db.edb" << false;
    QTest::newRow("database, to a file") << "db.edb" << true;
    QTest::newRow("write-ahead log") << "db.edb-wal" << false;
    QTest::newRow("shared memory") << "db.edb-shm" << true;
}

// Another account could once have the first start create the database (writable by
// everyone) wherever its link pointed.
void TestData::firstStartRefusesPlantedLinks()
{
    QFETCH(QString, linkName);
    QFETCH(bool, targetExists);
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Data"));
    const QString path = dir.filePath(QStringLiteral("Data/db.edb"));
    const QString victim = dir.filePath(QStringLiteral("victim"));
    if (targetExists) {
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
    }
    QVERIFY(QFile::link(victim, dir.filePath(QStringLiteral("Data/") + linkName)));
    QFile note(dir.filePath(QStringLiteral("Data/first-start")));
    QVERIFY(note.open(QIODevice::WriteOnly));
    note.close();
    QVERIFY_THROWS_EXCEPTION(DbError, Schema::createOnFirstStart(path));
    QCOMPARE(QFileInfo::exists(victim), targetExists);
    if (targetExists) {
        QFile v(victim);
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep"));
    }
    QVERIFY(note.exists()); // still a new installation once the link is gone
    if (linkName != QLatin1String("db.edb"))
        QVERIFY(!QFileInfo(path).exists() && !QFileInfo(path).isSymLink()); // nothing half made
}

void TestData::outputFileReplacesTheTargetOnlyWhenComplete()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.pdf"));
    const QString victim = dir.filePath(QStringLiteral("db.edb"));
    const auto write = [](const QString &p, const QByteArray &b) {
        QFile f(p);
        return f.open(QIODevice::WriteOnly) && f.write(b) == b.size();
    };
    const auto read = [](const QString &p) {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QVERIFY(write(victim, "database"));
    QVERIFY(QFile::link(victim, target));
    {
        // Abandoned halfway: the link (and what it points at) stays as it was.
        OutputFile f(target);
        f.file().write("half");
    }
    QVERIFY(QFileInfo(target).isSymLink());
    {
        OutputFile f(target);
        f.file().write("new");
        f.commit();
    }
    QCOMPARE(read(victim), QByteArray("database"));
    QVERIFY(!QFileInfo(target).isSymLink());
    QCOMPARE(read(target), QByteArray("new"));
    QCOMPARE(QFileInfo(target).permissions(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2); // nothing left behind
    // A folder where the file should go is refused by name.
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.pdf")));
    QVERIFY_THROWS_EXCEPTION(AppError, OutputFile(dir.filePath(QStringLiteral("folder.pdf"))));
}

QTEST_MAIN(TestData)
#include "tst_data.moc"
