// The library list through the real main window: texts made from names and flags, colours,
// slot letters, and the renumbering that follows the library's deletions.
#include "apptestsupport.h"
#include "dialoganswers.h"

#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

namespace {

// Rows other than the selected preset must paint in this exact grey, and the selected row in this
// orange; the tests compare colours for equality, so any change to the list's palette must be
// mirrored here.
const QColor plain(0xAF, 0xAF, 0xAF);
const QColor selected(0xF1, 0x65, 0x41);

// Renders the icon at 100 by 100 and counts pixels with any alpha. Converting to ARGB32 first
// makes qAlpha read real transparency whatever format the pixmap came in. A result of 0 means the
// icon draws nothing, i.e. the row shows no slot letters.
int paintedPixels(const QIcon &icon)
{
    const QImage image = icon.pixmap(100, 100).toImage().convertToFormat(QImage::Format_ARGB32);
    int painted = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            painted += qAlpha(image.pixel(x, y)) > 0;
    return painted;
}

// Reads the four device slot settings boardPreset0 to boardPreset3, each holding the library row
// in that slot or -1 for none. A missing key reads as 0, not -1.
QList<int> slotSettings()
{
    QSettings settings;
    QList<int> held;
    for (int slot = 0; slot < 4; ++slot)
        held << settings.value(QStringLiteral("boardPreset%1").arg(slot)).toInt();
    return held;
}

// Writes all four slot settings at once; the list must hold at least four entries.
void setSlots(const QList<int> &held)
{
    QSettings settings;
    for (int slot = 0; slot < 4; ++slot)
        settings.setValue(QStringLiteral("boardPreset%1").arg(slot), held.at(slot));
}

} // namespace

class TestLibraryList : public EditorTestCase
{
    Q_OBJECT

private:
    // Toggles the spin box between 100 and 101 so every call is a real change, even when repeated.
    // The signal is emitted by hand because setValue emits valueChanged, not editingFinished.
    void editOnce()
    {
        auto *max = editor->widget<QSpinBox>("Keyboard_Velocity_Max");
        max->setValue(max->value() == 100 ? 101 : 100);
        emit max->editingFinished();
    }

private slots:
    // QtTest calls this after every test function, so each test starts its own editor.
    void cleanup() { stopEditor(); }

    void showsTheLibraryInOrder();
    void restoredSelectionIsShownWithoutAnEdit();
    void editedMarkAndLoad();
    void namesShowAsThemselves();
    void slotLettersAndOneSlotSend();
    void deleteRenumbers_data();
    void deleteRenumbers();
    void everySwitchWithEditsAsks();
    void deleteAsksWithThePlainName();
};

// After start the first preset is selected: its text gets a bracket pair, it alone is orange, and
// its index is both highlighted and saved as selectedPreset.
void TestLibraryList::showsTheLibraryInOrder()
{
    startEditor(EditorHome::numberedNames(12));
    EditorWindow &e = *editor;
    QStringList expected = EditorHome::numberedNames(12);
    expected[0] = "[ Preset 0 ]";
    QCOMPARE(e.listTexts(), expected);
    QCOMPARE(e.list()->currentRow(), 0);
    QCOMPARE(e.list()->item(0)->foreground().color(), selected);
    for (int row = 1; row < 12; ++row)
        QCOMPARE(e.list()->item(row)->foreground().color(), plain);
    QCOMPARE(int(e.list()->item(3)->textAlignment()), 0x91);
    QCOMPARE(e.list()->iconSize(), QSize(12, 12));
    QCOMPARE(e.presets()->highlightedPresetIndex, 0);
    QCOMPARE(QSettings().value("selectedPreset").toInt(), 0);
}

// Each of the eight presets carries a distinct velocity maximum (100 + i) and only preset 5 uses
// the Exponential curve, so the widgets prove which preset was loaded. The selection is written to
// the settings before the window is built, and warnings are on, yet loading it must neither mark
// the preset dirty nor enable Save.
void TestLibraryList::restoredSelectionIsShownWithoutAnEdit()
{
    QJsonObject library;
    for (int i = 0; i < 8; ++i)
        library.insert(PresetManager::libraryKey(i),
                       QJsonObject{{"Preset_Name", QString("P%1").arg(i)},
                                   {"Keyboard_Velocity_Max", 100 + i},
                                   {"Keyboard_Velocity_Curve", i == 5 ? "Exponential" : "Linear"}});
    home = std::make_unique<EditorHome>();
    home->writeLibrary(library);
    QSettings settings;
    settings.setValue("selectedPreset", 5);
    settings.setValue("unsavedWarningsEnabled", true);
    editor = std::make_unique<EditorWindow>();
    EditorWindow &e = *editor;

    QCOMPARE(e.presets()->selectedPresetIndex, 5);
    QCOMPARE(e.list()->currentRow(), 5);
    QCOMPARE(e.listTexts().at(5), QString("[ P5 ]"));
    QCOMPARE(e.widget<QSpinBox>("Keyboard_Velocity_Max")->value(), 105);
    QCOMPARE(e.widget<QComboBox>("Keyboard_Velocity_Curve")->currentText(), QString("Exponential"));
    QVERIFY(!e.presets()->dirty);
    QVERIFY(!e.widget<QPushButton>("saveButton")->isEnabled());
    QCOMPARE(e.workingCopy(5), e.presets()->editBuffer);
}

void TestLibraryList::editedMarkAndLoad()
{
    startEditor(EditorHome::numberedNames(3));
    EditorWindow &e = *editor;
    // With syncFlag on, each edit sends one message, so two edits give a count of 2.
    e.presets()->syncFlag = true;
    editOnce();
    editOnce();
    QCOMPARE(e.listTexts(), (QStringList{"[ Preset 0* ]", "Preset 1", "Preset 2"}));
    QCOMPARE(e.messages->count(), 2);

    // A send to a device slot keeps the mark.
    e.widget<QPushButton>("syncPreset2")->click();
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0* ]"));

    // Clearing dirty lets the load go through without the save question that an edited preset
    // raises.
    e.presets()->dirty = false;
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(2));
    QCOMPARE(e.listTexts(), (QStringList{"Preset 0", "Preset 1", "[ Preset 2 ]"}));
    QCOMPARE(e.list()->item(0)->foreground().color(), plain);
    QCOMPARE(e.list()->item(2)->foreground().color(), selected);
    QCOMPARE(e.list()->currentRow(), 2);
    QCOMPARE(QSettings().value("selectedPreset").toInt(), 2);
}

// Names that already contain brackets or stars are shown as they are; only the selected row gains
// an outer bracket pair, and an edit appends one more star. For example "Star*" selected and
// edited reads "[ Star** ]", and "[ Boxed ]" selected reads "[ [ Boxed ] ]".
void TestLibraryList::namesShowAsThemselves()
{
    startEditor({"Plain", "Star*", "[ Boxed ]", "a ]*[ b"});
    EditorWindow &e = *editor;
    QCOMPARE(e.listTexts(), (QStringList{"[ Plain ]", "Star*", "[ Boxed ]", "a ]*[ b"}));
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(1));
    QCOMPARE(e.listTexts(), (QStringList{"Plain", "[ Star* ]", "[ Boxed ]", "a ]*[ b"}));
    editOnce();
    QCOMPARE(e.listTexts().at(1), QString("[ Star** ]"));
    e.presets()->dirty = false;
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(3));
    QCOMPARE(e.listTexts(), (QStringList{"Plain", "Star*", "[ Boxed ]", "[ a ]*[ b ]"}));
    e.presets()->dirty = false;
    e.presets()->slotLoadLibraryPresetIntoEditBuffer(e.list()->item(2));
    QCOMPARE(e.listTexts(), (QStringList{"Plain", "Star*", "[ [ Boxed ] ]", "a ]*[ b"}));
}

void TestLibraryList::slotLettersAndOneSlotSend()
{
    home = std::make_unique<EditorHome>();
    home->writeLibrary(EditorHome::numberedNames(4));
    // Slots A and C hold preset 2, B is empty and D holds preset 3. Rows 0 and 1 therefore have
    // empty icons, while row 2 shows two letters and row 3 one, so their pixel counts differ.
    setSlots({2, -1, 2, 3});
    editor = std::make_unique<EditorWindow>();
    EditorWindow &e = *editor;
    QCOMPARE(paintedPixels(e.list()->item(0)->icon()), 0);
    QCOMPARE(paintedPixels(e.list()->item(1)->icon()), 0);
    const int ac = paintedPixels(e.list()->item(2)->icon());
    const int d = paintedPixels(e.list()->item(3)->icon());
    QVERIFY(ac > 0 && d > 0 && ac != d);

    // A preset in all four slots shows all four letters: made small enough to fit the picture,
    // they leave its lower half empty and reach its right edge.
    setSlots({3, 3, 3, 3});
    // The settings were changed behind the window's back, so the list is redrawn explicitly before
    // its icons are read.
    e->slotUpdateLibraryPresetsListUi(QVariantMap(), 3, 0);
    const QImage picture = e.list()->item(3)->icon().pixmap(100, 100).toImage();
    // low counts ink in rows 60 and below, right counts ink in columns 75 and beyond.
    int low = 0, right = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const bool ink = qAlpha(picture.pixel(x, y)) > 0;
            low += ink && y >= 60;
            right += ink && x >= 75;
        }
    QCOMPARE(low, 0);
    QVERIFY(right > 20);
    // Preset 2 left every slot, so its icon is empty again.
    QCOMPARE(paintedPixels(e.list()->item(2)->icon()), 0);
    setSlots({2, -1, 2, 3});
    e->slotUpdateLibraryPresetsListUi(QVariantMap(), 3, 0);

    // A send to slot B: one message, and the letter B beside the selected preset.
    e.presets()->syncFlag = true;
    // Sending to slot B stores the selected row 0 in boardPreset1 and leaves the other slots
    // untouched. Row 0 then gains a letter, and its text stays unmarked because nothing was
    // edited.
    e.widget<QPushButton>("syncPreset1")->click();
    QCOMPARE(e.messages->count(), 1);
    QCOMPARE(slotSettings(), (QList<int>{2, 0, 2, 3}));
    QVERIFY(paintedPixels(e.list()->item(0)->icon()) > 0);
    QCOMPARE(e.listTexts().at(0), QString("[ Preset 0 ]"));
}

// Each row gives the library size, the selection, the deleted row, the slots before and after, and
// the expected selection and name. In "another than the selected", deleting row 1 of 5 empties the
// slot that held 1, shifts 3 and 4 down to 2 and 3, keeps 0, and moves the selection from 3 to 2,
// which is still "Preset 3". Deleting the selected row selects the row now at that place, or the
// one before it if it was last. Deleting the only preset leaves no selection (-1).
void TestLibraryList::deleteRenumbers_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("selectedBefore");
    QTest::addColumn<int>("deleted");
    QTest::addColumn<QList<int>>("slotsBefore");
    QTest::addColumn<QList<int>>("slotsAfter");
    QTest::addColumn<int>("selectedAfter");
    QTest::addColumn<QString>("selectedName");

    QTest::newRow("the last, selected") << 5 << 4 << 4 << QList<int>{4, 2, -1, -1} << QList<int>{-1, 2, -1, -1}
                                        << 3 << "Preset 3";
    QTest::newRow("in the middle, selected") << 4 << 1 << 1 << QList<int>{1, 3, 0, -1}
                                             << QList<int>{-1, 2, 0, -1} << 1 << "Preset 2";
    QTest::newRow("the only one") << 1 << 0 << 0 << QList<int>{0, -1, -1, -1} << QList<int>{-1, -1, -1, -1}
                                  << -1 << "";
    QTest::newRow("another than the selected") << 5 << 3 << 1 << QList<int>{3, 1, 4, 0}
                                               << QList<int>{2, -1, 3, 0} << 2 << "Preset 3";
    QTest::newRow("after the selected") << 5 << 1 << 3 << QList<int>{1, 3, 4, -1} << QList<int>{1, -1, 3, -1}
                                        << 1 << "Preset 1";
}

// The slots, the selection and the edit buffer go on naming the same presets.
void TestLibraryList::deleteRenumbers()
{
    QFETCH(int, count);
    QFETCH(int, selectedBefore);
    QFETCH(int, deleted);
    QFETCH(QList<int>, slotsBefore);
    QFETCH(QList<int>, slotsAfter);
    QFETCH(int, selectedAfter);
    QFETCH(QString, selectedName);
    startEditor(EditorHome::numberedNames(count), selectedBefore);
    setSlots(slotsBefore);
    EditorWindow &e = *editor;
    // The highlighted row, which is the one deleted, can differ from the selected one.
    e.list()->setCurrentRow(deleted);
    QCOMPARE(e.presets()->highlightedPresetIndex, deleted);
    e.presets()->slotDeletePreset();

    QCOMPARE(e.list()->count(), count - 1);
    QCOMPARE(slotSettings(), slotsAfter);
    QCOMPARE(e.presets()->selectedPresetIndex, selectedAfter);
    QCOMPARE(QSettings().value("selectedPreset").toInt(), selectedAfter);
    QCOMPARE(e.list()->currentRow(), selectedAfter);
    // With nothing left selected there is no decorated row or loaded buffer to check.
    if (selectedAfter >= 0) {
        QCOMPARE(e.listTexts().at(selectedAfter), "[ " + selectedName + " ]");
        QCOMPARE(e.list()->item(selectedAfter)->foreground().color(), selected);
        QCOMPARE(e.presets()->editBuffer.value("Preset_Name").toString(), selectedName);
    }
    // Item data under UserRole holds the bare name, free of the brackets and stars in the row
    // text, so it shows the remaining presets in order.
    QStringList names;
    for (int row = 0; row < e.list()->count(); ++row)
        names << e.list()->item(row)->data(Qt::UserRole).toString();
    QStringList expected = EditorHome::numberedNames(count);
    expected.removeAt(deleted);
    QCOMPARE(names, expected);
}

// No switch is swallowed: the first one after start asks as every later one does.
void TestLibraryList::everySwitchWithEditsAsks()
{
    startEditor(EditorHome::numberedNames(3));
    EditorWindow &e = *editor;
    editOnce();
    // DialogAnswers answers each queued dialog in turn and records its text in seen.
    DialogAnswers answers;
    answers.then(DialogAnswers::click("Cancel"));
    // Cancel on the save question must leave preset 0 selected; the second double-click must raise
    // the question again rather than switch silently.
    emit e.list()->itemDoubleClicked(e.list()->item(1));
    QCOMPARE(answers.seen, QStringList{"Save Changes to [ Preset 0* ]?"});
    QCOMPARE(e.presets()->selectedPresetIndex, 0);
    answers.then(DialogAnswers::click("Cancel"));
    emit e.list()->itemDoubleClicked(e.list()->item(2));
    QCOMPARE(answers.seen.size(), 2);
    QCOMPARE(e.presets()->selectedPresetIndex, 0);
}

// The question names the current row's preset as plain text; Delete deletes that row.
void TestLibraryList::deleteAsksWithThePlainName()
{
    // The second name contains markup, which a label in AutoText format would render rather than
    // show.
    startEditor({"First", "<b>Bold</b>", "Third"});
    EditorWindow &e = *editor;
    e.list()->setCurrentRow(1);
    Qt::TextFormat format = Qt::AutoText;
    DialogAnswers answers;
    // The callback records the label's text format before Delete is clicked. PlainText means the
    // tags appear literally in the question.
    answers.then(DialogAnswers::click("Delete", [&](QWidget *dialog) {
        format = dialog->findChild<QLabel *>()->textFormat();
    }));
    e.widget<QPushButton>("deletePreset")->click();
    QCOMPARE(answers.seen, QStringList{"Are you sure you want to delete the preset:\n\"<b>Bold</b>\"?"});
    QCOMPARE(format, Qt::PlainText);
    // Deleting row 1 leaves "First" still selected and shown bracketed.
    QCOMPARE(e.listTexts(), (QStringList{"[ First ]", "Third"}));
}

VELKORA_TEST_MAIN(TestLibraryList)
#include "tst_librarylist.moc"
