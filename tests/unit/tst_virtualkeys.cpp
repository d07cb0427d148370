// Physical keys to key codes: the same physical key gives the same code on
// every layout; offscreen events fall back to Qt's key.
#include <keyboard/keymaps.h>
#include <keyboard/virtualkeys.h>

#include <QtTest>

#include <xkbcommon/xkbcommon.h>

#include <string>
#include <sys/mman.h>
#include <unistd.h>

class TestVirtualKeys : public QObject {
    Q_OBJECT
private slots:
    void evdev_data();
    void evdev();
    void qtKeys_data();
    void qtKeys();
    void keymapsByPosition_data();
    void keymapsByPosition();
    void keymapWithoutPositions();
    void keymapFromTheCompositor_data();
    void keymapFromTheCompositor();
};

namespace {
// A keymap as a typing tool or remote desktop brings it: its own key codes,
// named without positions, each carrying the one symbol it types.
const char kToolKeymap[] = R"(xkb_keymap {
    xkb_keycodes "tool" { minimum = 8; maximum = 255; <K1> = 9; <K2> = 10; <K3> = 11; };
    xkb_types "tool" { include "complete" };
    xkb_compatibility "tool" { include "complete" };
    xkb_symbols "tool" { key <K1> { [ i ] }; key <K2> { [ period ] }; key <K3> { [ Escape ] }; };
};)";

struct Keymap {
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = nullptr;
    explicit Keymap(const char* layout)
    {
        const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
        keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    explicit Keymap(const std::string& text)
    {
        keymap = xkb_keymap_new_from_string(context, text.c_str(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                            XKB_KEYMAP_COMPILE_NO_FLAGS);
    }
    ~Keymap()
    {
        xkb_keymap_unref(keymap);
        xkb_context_unref(context);
    }
};
} // namespace

void TestVirtualKeys::keymapsByPosition_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<uint>("keycode"); // xkb key code: evdev + 8
    QTest::addColumn<int>("vk");
    // The same positions on layouts that print other letters there.
    const std::pair<unsigned, int> keys[] = {
        {23 + 8, 'I'}, {16 + 8, 'Q'}, {44 + 8, 'Z'}, {21 + 8, 'Y'}, {39 + 8, 186}, {40 + 8, 222},
        {51 + 8, 188}, {53 + 8, 191}, {57 + 8, 32}, {2 + 8, '1'},
    };
    for (const char* layout : {"us", "de", "fr"})
        for (const auto& [code, vk] : keys)
            QTest::addRow("%s %u", layout, code) << QString::fromLatin1(layout) << uint(code) << vk;
}

void TestVirtualKeys::keymapsByPosition()
{
    QFETCH(QString, layout);
    QFETCH(uint, keycode);
    QFETCH(int, vk);
    Keymap k(layout.toLatin1().constData());
    QVERIFY2(k.keymap, "xkb-data has the layout");
    // The key's own symbol differs by layout; the position does not.
    QCOMPARE(int(virtualKeyInKeymap(k.keymap, keycode, Qt::Key_unknown)), vk);
}

void TestVirtualKeys::keymapWithoutPositions()
{
    Keymap k(std::string{kToolKeymap});
    QVERIFY(k.keymap);
    // Key code 9 is Escape by position on a physical keyboard; in this
    // keymap it types i, so it plays what I plays, as Qt reports the symbol.
    QCOMPARE(int(virtualKeyFromEvdev(9 - 8)), int(VK_ESCAPE));
    QCOMPARE(int(virtualKeyInKeymap(k.keymap, 9, Qt::Key_I)), int('I'));
    QCOMPARE(int(virtualKeyInKeymap(k.keymap, 10, Qt::Key_Period)), int(VK_OEM_PERIOD));
    QCOMPARE(int(virtualKeyInKeymap(k.keymap, 11, Qt::Key_Escape)), int(VK_ESCAPE));
    // No keymap known: the symbol alone.
    QCOMPARE(int(virtualKeyInKeymap(nullptr, 9, Qt::Key_I)), int('I'));
}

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
// The keymap comes as a file and its size: a file that holds fewer bytes
// than said must not be mapped (reading past its end faults).
void TestVirtualKeys::keymapFromTheCompositor_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<uint>("size");
    QTest::addColumn<bool>("compiles");
    const QByteArray keymap = QByteArray(kToolKeymap) + '\0';
    QTest::newRow("the whole keymap") << keymap << uint(keymap.size()) << true;
    QTest::newRow("a page without its end, two said") << QByteArray(4096, ' ') << 8192u << false;
    QTest::newRow("an empty file, a keymap said") << QByteArray() << uint(keymap.size()) << false;
    QTest::newRow("not a keymap") << QByteArray("nonsense") << 9u << false;
}

void TestVirtualKeys::keymapFromTheCompositor()
{
    QFETCH(QByteArray, contents);
    QFETCH(uint, size);
    QFETCH(bool, compiles);
    const int fd = memfd_create("keymap", MFD_CLOEXEC);
    QVERIFY(fd >= 0);
    QCOMPARE(write(fd, contents.constData(), contents.size()), ssize_t(contents.size()));
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    xkb_keymap* keymap = keymapFromFd(context, fd, size);
    QCOMPARE(keymap != nullptr, compiles);
    if (keymap)
        QCOMPARE(QString(xkb_keymap_key_get_name(keymap, 9)), QString("K1"));
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    close(fd);
}

#include "tst_virtualkeys.moc"
