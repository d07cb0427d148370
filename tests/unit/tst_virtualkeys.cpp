// Physical keys to key codes: the same physical key gives the same code on
// every layout; offscreen events fall back to Qt's key.
#include <vcl/virtualkeys.h>

#include <QtTest>

class TestVirtualKeys : public QObject {
    Q_OBJECT
private slots:
    void evdev_data();
    void evdev();
    void qtKeys_data();
    void qtKeys();
};

void TestVirtualKeys::evdev_data()
{
    QTest::addColumn<uint>("evdev");
    QTest::addColumn<int>("vk");
    // Positions, not characters: evdev 16 is the key a German layout calls Q
    // and a French one A; 44 is Y on a German layout, W on a French one.
    const std::pair<unsigned, int> rows[] = {
        {16, 'Q'}, {17, 'W'}, {21, 'Y'}, {23, 'I'}, {30, 'A'}, {32, 'D'}, {38, 'L'}, {39, 186},
        {40, 222}, {44, 'Z'}, {45, 'X'}, {50, 'M'}, {51, 188}, {52, 190}, {53, 191}, {57, 32},
        {42, 16}, {54, 16}, {103, 38}, {105, 37}, {106, 39}, {108, 40}, {2, '1'}, {11, '0'},
        {240, 0},
    };
    for (const auto& [code, vk] : rows)
        QTest::addRow("evdev %u", code) << uint(code) << vk;
}

void TestVirtualKeys::evdev()
{
    QFETCH(uint, evdev);
    QFETCH(int, vk);
    QCOMPARE(int(virtualKeyFromEvdev(evdev)), vk);
}

void TestVirtualKeys::qtKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("vk");
    const std::pair<int, int> rows[] = {
        {Qt::Key_Q, 81}, {Qt::Key_Z, 90}, {Qt::Key_A, 65}, {Qt::Key_Space, 32},
        {Qt::Key_Comma, 188}, {Qt::Key_Period, 190}, {Qt::Key_Semicolon, 186},
        {Qt::Key_Slash, 191}, {Qt::Key_Apostrophe, 222}, {Qt::Key_Shift, 16},
        {Qt::Key_Up, 38}, {Qt::Key_Down, 40}, {Qt::Key_Adiaeresis, 0},
    };
    for (const auto& [key, vk] : rows)
        QTest::addRow("Qt key 0x%x", key) << key << vk;
}

void TestVirtualKeys::qtKeys()
{
    QFETCH(int, key);
    QFETCH(int, vk);
    QCOMPARE(int(virtualKeyFromQtKey(key)), vk);
}

QTEST_APPLESS_MAIN(TestVirtualKeys)
#include "tst_virtualkeys.moc"
