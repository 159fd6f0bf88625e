/*
 * Hosts a QML curve scene in a QQuickWidget and keeps a name-to-table map covering the six fixed
 * curves and the two user tables. A menu change runs through slotMenuChanged, which sets the
 * buttons and warning label through applyState and pushes all 128 columns to the scene with
 * signalUpdateCol. A click from the scene reaches slotMouseClicked, which writes the shown user
 * table, marks the entry edited and leaves the stroke unsent until slotSendTablesToBoard emits
 * signalSendUserTables. A template button copies a fixed curve into the shown user table and sends
 * at once. Drawing and templates both need a Custom entry shown and usable set by slotEnable.
 */
#include "tableinterface.h"

#include "presetmanager.h"
#include "qmlresources.h"

#include <QDebug>
#include <QFile>
#include <QOpenGLContext>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWidget>
#include <QQuickWindow>

namespace {
const QString customPrefix = QStringLiteral("Custom");

// Where no OpenGL context can be made (a headless server, a bare X display) the scene is
// drawn in software rather than not at all; QT_QUICK_BACKEND still decides when set.
void chooseSceneBackend()
{
    // The probe runs once per process. Qt requires the backend to be chosen before any
    // QQuickWindow exists, so this runs before the constructor creates quickWidget.
    static bool chosen = false;
    if (chosen || qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return;
    chosen = true;
    // The context is created only to test for OpenGL and is destroyed on return.
    QOpenGLContext probe;
    if (!probe.create()) {
        qInfo() << "Tables: no OpenGL here; the curve is drawn in software";
        QQuickWindow::setSceneGraphBackend(QSGRendererInterface::Software);
    }
}
} // namespace

TableInterface::TableInterface(QWidget *parent) : QWidget(parent), qmlEngine(new QQmlEngine)
{
    VelkoraQml::initResources();
    chooseSceneBackend();
    initPresetResources(); // the button style sheet
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowCloseButtonHint);
    setFixedSize(540, 600);
    setWindowTitle(QStringLiteral("Tables"));

    const QStringList names = CurveTables::names();
    const curveTable *fixed[] = {&CurveTables::linear(), &CurveTables::logarithmic(), &CurveTables::sine(),
                                 &CurveTables::cosine(), &CurveTables::exponential(), &CurveTables::invert()};
    // The const_cast lets one map hold every curve; every use of the map in this file only reads
    // through these pointers.
    for (int i = 0; i < 6; ++i)
        curveTables.insert(names.at(i), const_cast<unsigned char *>(fixed[i]->data()));
    // The map points into the member arrays' own storage, and the assignments below only overwrite
    // contents, so these entries see the linear starting values.
    curveTables.insert(names.at(6), userTable1.data());
    curveTables.insert(names.at(7), userTable2.data());
    userTable1 = CurveTables::linear();
    userTable2 = CurveTables::linear();

    auto *formWidget = new QWidget(this);
    formWidget->setGeometry(0, 0, 540, 600);
    form.setupUi(formWidget);
    // The label's designer text is what fixed curves show; custom curves show unavailableText
    // instead.
    readOnlyText = form.warningLabel->text();
    unavailableText = QStringLiteral("Receiving Data...");

    qDebug() << "Setup QML ui";
    qmlEngine->addImportPath(QStringLiteral("qrc:/"));
    const QUrl source(QStringLiteral("qrc:/qml/source/TableEditor.qml"));
    qDebug() << (source.isValid() ? "QML file valid" : "QML file invalid");
    qDebug() << "new quickwidget";
    quickWidget = new QQuickWidget(qmlEngine, this);
    qDebug() << "root context";
    // Both properties exist before the scene loads, so it never reads an undefined one.
    quickWidget->rootContext()->setContextProperty(QStringLiteral("TableInterface"), this);
    quickWidget->rootContext()->setContextProperty(QStringLiteral("Q_OS"), QStringLiteral("MAC"));
    qDebug() << "set source";
    quickWidget->setSource(source);
    // Load failures are only logged; the window still opens without a drawing.
    for (const QQmlError &error : quickWidget->errors())
        qWarning().noquote() << "Tables: the curve scene did not load:" << error.toString();
    qDebug() << "geometry";
    quickWidget->setGeometry(0, 0, 540, 540);
    quickWidget->setResizeMode(QQuickWidget::SizeViewToRootObject);
    qDebug() << "show";
    quickWidget->show();

    qDebug() << "setup stylesheets";
    styleSheetFile = new QFile(QStringLiteral(":stylesheets/resources/stylesheets/BlueButtonStyleSheet.qss"), this);
    if (styleSheetFile->open(QIODevice::ReadOnly))
        buttonStyleSheet = QString::fromLatin1(styleSheetFile->readAll());
    else
        qWarning() << "Tables: no button style sheet:" << styleSheetFile->errorString();
    for (QPushButton *button : templateButtons())
        button->setStyleSheet(buttonStyleSheet);

    qDebug() << "connect buttons";
    for (QPushButton *button : templateButtons())
        if (!connect(button, SIGNAL(clicked()), this, SLOT(slotSetCustomTemplate())))
            qWarning() << "Tables: a template button is not wired:" << button->objectName();
    qDebug() << "connect menu";
    if (!connect(form.TableMenu, SIGNAL(currentTextChanged(QString)), this, SLOT(slotMenuChanged(QString))))
        qWarning() << "Tables: the menu is not wired";
    qDebug() << "set menu to Linear";
    // usable is still false here, so the template buttons stay hidden and the label shows the
    // read-only text.
    slotMenuChanged(QStringLiteral("Linear"));
    qDebug() << "end tableinterface";
}

TableInterface::~TableInterface()
{
    // The view runs on the engine, so it goes first.
    delete quickWidget;
    delete qmlEngine;
}

QList<QPushButton *> TableInterface::templateButtons() const
{
    // slotSetCustomTemplate looks up the clicked button's object name in curveTables, so these
    // buttons' names must equal the fixed curve names.
    return {form.Linear, form.Logarithmic, form.Sine, form.Cosine, form.Exponential, form.Invert};
}

bool TableInterface::customShown() const
{
    return form.TableMenu->currentText().contains(customPrefix);
}

curveTable &TableInterface::shownUserTable()
{
    // Any text without "Custom 1", a fixed curve's name included, selects userTable2.
    return form.TableMenu->currentText().contains(QLatin1String("Custom 1")) ? userTable1 : userTable2;
}

void TableInterface::redraw(const unsigned char *table)
{
    int clipped = 0;
    for (int col = 0; col < 128; ++col) {
        // A value beyond the drawing is shown at its top and kept as it is.
        const int value = table[col];
        // Entries are bytes up to 255; for example, 200 is drawn at 127 and counted, while the
        // table keeps 200.
        if (value > 127)
            ++clipped;
        emit signalUpdateCol(col, qMin(value, 127));
    }
    if (clipped)
        qInfo() << "Tables:" << clipped << "values above 127 shown at 127";
}

void TableInterface::applyState(const QString &itemName)
{
    const bool custom = itemName.contains(customPrefix);
    // Drawing needs both a Custom entry and usable. The label shows unavailableText for a custom
    // entry and readOnlyText for a fixed one, and it is hidden only while drawing is allowed.
    const bool drawable = custom && usable;
    for (QPushButton *button : templateButtons())
        button->setVisible(drawable);
    form.warningLabel->setText(custom ? unavailableText : readOnlyText);
    form.warningLabel->setVisible(!drawable);
    emit signalSetTableColorWriteEnabled(drawable);
}

void TableInterface::slotMenuChanged(QString itemName)
{
    qDebug() << "slotMenuChanged called - itemName: " << itemName;
    applyState(itemName);
    if (itemName.contains(customPrefix))
        slotDisplayUserTable(itemName.contains(QLatin1Char('1')) ? 0 : 1);
    else
        slotDisplayTable(itemName);
}

void TableInterface::slotDisplayTable(QString tableName)
{
    qDebug() << "slotDisplayTable called";
    // An unknown name yields nullptr through the default argument instead of inserting an entry.
    unsigned char *table = curveTables.value(tableName, nullptr);
    if (!table) {
        qInfo() << "Tables: no curve named" << tableName;
        return;
    }
    redraw(table);
}

void TableInterface::slotDisplayUserTable(int userTableNum)
{
    qDebug() << "slotDisplayUserTable called - userTableNum: " << userTableNum;
    redraw(userTableNum == 0 ? userTable1.data() : userTable2.data());
}

void TableInterface::refreshView()
{
    slotMenuChanged(form.TableMenu->currentText());
}

void TableInterface::slotMouseClicked(int x, int y)
{
    qDebug() << "Mouse x: " << x << " y: " << y;
    // Clicks on a fixed curve or before the device's tables arrive change nothing.
    if (!customShown() || !usable)
        return;
    if (x < 0 || x > 127 || y < 0 || y > 127) {
        qInfo() << "Tables: a point outside the curve ignored:" << x << y;
        return;
    }
    // The point is drawn first, then stored; the stroke stays marked unsent until
    // slotSendTablesToBoard runs.
    emit signalUpdateCol(x, y);
    slotEditUserTable(x, y);
    strokeUnsent = true;
}

void TableInterface::slotEditUserTable(int x, int y)
{
    qDebug() << "edit user table - x:" << x << "y:" << y;
    if (x < 0 || x > 127)
        return;
    // Only the low byte is kept; for example, y = 300 stores 44.
    shownUserTable()[size_t(x)] = (unsigned char)(y & 0xFF);
    // Which edited row to mark is chosen by comparing the selected table's address with
    // userTable1's.
    edited[&shownUserTable() == &userTable1 ? 0 : 1][size_t(x)] = true;
}

bool TableInterface::entryEdited(int userTableNum, int entry) const
{
    // Out-of-range table numbers or entries read as not edited rather than indexing outside the
    // arrays.
    if (userTableNum < 1 || userTableNum > 2 || entry < 0 || entry > 127)
        return false;
    return edited[size_t(userTableNum - 1)][size_t(entry)];
}

void TableInterface::forgetEdits()
{
    for (auto &table : edited)
        table.fill(false);
    // Clearing also drops the unsent-stroke mark, so sendPending reads false afterwards.
    strokeUnsent = false;
}

void TableInterface::slotSendTablesToBoard()
{
    qDebug() << "slotSendTablesToBoard called";
    // With no custom curve shown or while unusable, this returns before clearing strokeUnsent and
    // emits nothing.
    if (!customShown() || !usable)
        return;
    qDebug() << "Send Tables to Board--- update globals";
    strokeUnsent = false;
    emit signalSendUserTables();
}

void TableInterface::slotSetCustomTemplate()
{
    const QString name = sender() ? sender()->objectName() : QString();
    // The template is chosen by the clicking button's object name, so an unknown sender is logged
    // even while the window is unusable.
    const unsigned char *source = curveTables.value(name, nullptr);
    if (!source) {
        qInfo() << "Tables: no template curve named" << name;
        return;
    }
    if (!customShown() || !usable)
        return;
    curveTable &target = shownUserTable();
    for (int col = 0; col < 128; ++col) {
        emit signalUpdateCol(col, source[col]);
        target[size_t(col)] = source[col];
    }
    // A template marks all 128 entries as edited and sends immediately, with no stroke to wait
    // for.
    edited[&target == &userTable1 ? 0 : 1].fill(true);
    slotSendTablesToBoard();
}

void TableInterface::slotLoadTableTemplate()
{
    qDebug() << "slotLoadTableTemplate called";
    QObject *from = sender();
    if (!from)
        return;
    // A call from the menu uses the menu's current text; any other sender's object name is taken
    // as the curve name.
    const QString tableName = from->objectName().contains(QLatin1String("TableMenu")) ? form.TableMenu->currentText()
                                                                                        : from->objectName();
    qDebug() << "tableName" << tableName;
    if (!tableName.contains(customPrefix))
        slotDisplayTable(tableName);
}

void TableInterface::hideEvent(QHideEvent *event)
{
    // Hidden, the view gets no release: the scene would keep the stroke open, unsent, and
    // take the next press as part of it. Its mouse area takes the lost grab as the stroke's end.
    if (QQuickItem *grabber = quickWidget->quickWindow()->mouseGrabberItem()) {
        qInfo() << "Tables: the window closed during a stroke; the stroke ends here";
        grabber->ungrabMouse();
    }
    QWidget::hideEvent(event);
}

void TableInterface::slotEnable(bool state)
{
    qDebug() << "tableinterface::slotEnable called: " << (state ? "true" : "false");
    // An unchanged state returns early, so the buttons and the drawing signal are not reapplied.
    if (usable == state)
        return;
    usable = state;
    applyState(form.TableMenu->currentText());
}

void TableInterface::setUnavailableText(const QString &text)
{
    unavailableText = text;
    // unavailableText is only visible while the window is unusable, so the label is refreshed only
    // then.
    if (!usable)
        applyState(form.TableMenu->currentText());
}
