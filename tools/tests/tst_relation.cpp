/*
 * Checks the two plain functions behind the relation verdict. verdictIndex reads both texts as
 * numbers, takes their absolute difference, cuts it toward zero and keeps the low 32 bits as a
 * signed int. Unreadable text counts as 0, and huge or infinite differences give 0. verdictText
 * gives a text for indices 0 to 25 and a null string for any other index.
 */
#include "tools/relation.h"

#include <QSet>
#include <QTest>

#include <limits>

class TestRelation : public QObject
{
    Q_OBJECT

private slots:
    void verdictIndex_data();
    void verdictIndex();
    void verdictText_data();
    void verdictText();
    void verdictTableIsComplete();
};

void TestRelation::verdictIndex_data()
{
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<int>("index");

    constexpr int int32Min = std::numeric_limits<std::int32_t>::min();
    QTest::newRow("12 and 15") << "12" << "15" << 3;
    QTest::newRow("15 and 12") << "15" << "12" << 3;
    QTest::newRow("equal") << "17" << "17" << 0;
    QTest::newRow("both empty") << "" << "" << 0;
    QTest::newRow("difference 4") << "10" << "6" << 4;
    QTest::newRow("difference 25") << "30" << "5" << 25;
    QTest::newRow("difference 26") << "26" << "0" << 26;
    QTest::newRow("2^31 - 1") << "2147483647" << "0" << 2147483647;
    QTest::newRow("10.9 is cut, not rounded") << "10.9" << "0" << 10;
    // The difference is taken before cutting: 11.8 − 0.9 = 10.9 gives 10, where cutting each side
    // first would give 11 − 0 = 11.
    QTest::newRow("fractions on both sides") << "0.9" << "11.8" << 10;
    QTest::newRow("negative count") << "-5" << "5" << 10;
    QTest::newRow("2^31 wraps negative") << "2147483648" << "0" << int32Min;
    QTest::newRow("2^32 + 3 keeps low bits") << "4294967299" << "0" << 3;
    // 2^63 − 1024 still fits in 64 bits; its low 32 bits are 2^32 − 1024, which as a signed int32
    // is −1024.
    QTest::newRow("just below 2^63") << "9223372036854774784" << "0" << -1024;
    QTest::newRow("2^63") << "9223372036854775808" << "0" << 0;
    QTest::newRow("2^64") << "18446744073709551616" << "0" << 0;
    QTest::newRow("infinite difference") << "1e300" << "-1e300" << 0;
    QTest::newRow("overflowing text") << "1e999" << "3" << 0;
    // Unreadable text counts as 0, so the index is the other side, 3.
    QTest::newRow("text not a number") << "abc" << "3" << 3;
    QTest::newRow("both not numbers") << "abc" << "xyz" << 0;
    // A leading number is read and the rest ignored; full-width digits count as digits.
    QTest::newRow("number with trailing text") << "12笔" << "15" << 3;
    QTest::newRow("full-width digits") << "１２" << "15" << 3;
}

void TestRelation::verdictIndex()
{
    QFETCH(QString, mine);
    QFETCH(QString, theirs);
    QFETCH(int, index);
    QCOMPARE(relation::verdictIndex(mine, theirs), index);
}

void TestRelation::verdictText_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");

    QTest::newRow("0") << 0 << "亲密无间！";
    QTest::newRow("3") << 3 << "知心朋友！";
    QTest::newRow("4") << 4 << "心上人！";
    QTest::newRow("10") << 10 << "关系马虎！";
    QTest::newRow("18") << 18 << "狼心狗肺的人！";
    QTest::newRow("25") << 25 << "恨你又爱你！";
    QTest::newRow("26") << 26 << QString();
    QTest::newRow("-1") << -1 << QString();
    QTest::newRow("int32 min") << int(std::numeric_limits<std::int32_t>::min()) << QString();
    QTest::newRow("int32 max") << int(std::numeric_limits<std::int32_t>::max()) << QString();
}

void TestRelation::verdictText()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    const QString verdict = relation::verdictText(index);
    QCOMPARE(verdict, text);
    // An index outside the table must give a null string, not merely an empty one, so nullness is
    // compared too.
    QCOMPARE(verdict.isNull(), text.isNull());
}

void TestRelation::verdictTableIsComplete()
{
    QSet<QString> seen;
    for (int i = 0; i < relation::verdictCount; ++i) {
        const QString verdict = relation::verdictText(i);
        QVERIFY2(verdict.size() > 1, qPrintable(QString::number(i)));
        QVERIFY2(verdict.endsWith(u'！'), qPrintable(verdict));
        seen.insert(verdict);
    }
    // The table must hold 26 different texts.
    QCOMPARE(seen.size(), 26);
}

QTEST_APPLESS_MAIN(TestRelation)
#include "tst_relation.moc"
