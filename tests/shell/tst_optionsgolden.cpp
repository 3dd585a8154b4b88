// The factory defaults, the options dialog's OK and the dialog's controls,
// compared with files captured from a known good build: the settings hive
// byte for byte, and the dialog as a text outline. Any change of a value,
// a kind, a caption or an order shows here.
//
// On a mismatch the actual output is written to $CORVINA_GOLDEN_OUT (when
// set) under the golden file's name, to be inspected or taken over.

#include "common/Dialogs.h"
#include "common/Registry.h"
#include "cvnview/shell/DefaultSettings.h"
#include "cvnview/shell/MainForm.h"
#include "cvnview/shell/OptForm.h"
#include "cvnview/shell/Startup.h"
#include "tests/support/TestSupport.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QtTest>

using namespace corvina;

namespace {

// Settings root; the four option keys General, Files, Image and Playback sit below it.
const QString kRoot = QStringLiteral("\\Software\\Corvina");

// Fixed screen size and folders, so the written defaults do not depend on the machine running the
// test.
DefaultsContext fixedContext()
{
    DefaultsContext c;
    c.screenSize = QSize(1280, 1024);
    c.programFolder = QStringLiteral("/opt/corvina/");
    c.workingFolder = QStringLiteral("/home/ann/pictures");
    return c;
}

void compareWithGolden(const QString &goldenName, const QByteArray &actual)
{
    QVERIFY(!actual.isEmpty());
    const QString goldenPath = QStringLiteral(CORVINA_TEST_DATA_DIR "/") + goldenName;
    const QByteArray golden = test::readFile(goldenPath);
    // The actual output is written only on a mismatch, and only if the variable is set and the
    // folder can be made; a failed write is ignored and the test still fails below.
    if (actual != golden) {
        const QString out = qEnvironmentVariable("CORVINA_GOLDEN_OUT");
        if (!out.isEmpty() && QDir().mkpath(out)) {
            QFile f(QDir(out).filePath(goldenName));
            if (f.open(QIODevice::WriteOnly))
                f.write(actual);
        }
    }
    // An empty golden is reported by path before the contents are compared.
    QVERIFY2(!golden.isEmpty(), qPrintable(goldenPath + QStringLiteral(" is missing")));
    // The text comparison prints a readable difference; the byte comparison after it also catches
    // differences the text form does not show.
    QCOMPARE(QString::fromUtf8(actual), QString::fromUtf8(golden));
    QCOMPARE(actual, golden);
}

QString quoted(const QString &text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// One line per widget in layout order, indented by nesting.
void outline(QLayout *layout, int depth, QByteArray &out);

// Prints one line per widget: a tab widget prints itself and each page with its tab title, then
// returns so the page contents are not printed again; other widgets print their kind and the
// properties that set them apart.
void outlineWidget(QWidget *w, int depth, QByteArray &out)
{
    QString line = QString(depth * 2, QLatin1Char(' '));
    if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
        out += (line + QStringLiteral("tabs ") + tabs->objectName() + QLatin1Char('\n')).toUtf8();
        for (int i = 0; i < tabs->count(); ++i) {
            QWidget *page = tabs->widget(i);
            out += (line + QStringLiteral("  page ") + page->objectName() + QLatin1Char(' ') + quoted(tabs->tabText(i))
                    + QLatin1Char('\n'))
                       .toUtf8();
            outline(page->layout(), depth + 2, out);
        }
        return;
    }
    if (auto *box = qobject_cast<QGroupBox *>(w))
        line += QStringLiteral("group ") + quoted(box->title());
    else if (auto *check = qobject_cast<QCheckBox *>(w))
        line += QStringLiteral("check %1 %2 checked=%3")
                    .arg(check->objectName(), quoted(check->text()))
                    .arg(check->isChecked());
    else if (auto *spin = qobject_cast<QSpinBox *>(w))
        line += QStringLiteral("spin %1 %2..%3 step %4 value %5")
                    .arg(spin->objectName())
                    .arg(spin->minimum())
                    .arg(spin->maximum())
                    .arg(spin->singleStep())
                    .arg(spin->value());
    else if (auto *label = qobject_cast<QLabel *>(w))
        line += QStringLiteral("label ") + quoted(label->text())
            + (label->buddy() ? QStringLiteral(" for ") + label->buddy()->objectName() : QString());
    else if (auto *button = qobject_cast<QPushButton *>(w))
        line += QStringLiteral("button %1 %2").arg(button->objectName(), quoted(button->text()));
    else
        line += QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
    // The status tip holds the hint, so a changed hint also shows as a mismatch.
    if (!w->statusTip().isEmpty())
        line += QStringLiteral(" status=") + quoted(w->statusTip());
    if (w->isHidden())
        line += QStringLiteral(" hidden");
    out += (line + QLatin1Char('\n')).toUtf8();
    // Only our own layouts: a status bar's inner ones are Qt's.
    if (w->layout() && (qobject_cast<QGroupBox *>(w) || w->metaObject() == &QWidget::staticMetaObject))
        outline(w->layout(), depth + 1, out);
}

void outline(QLayout *layout, int depth, QByteArray &out)
{
    // A nested layout indents its items one level deeper, a spacer prints as "stretch", and any
    // other item is skipped.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget())
            outlineWidget(item->widget(), depth, out);
        else if (item->layout())
            outline(item->layout(), depth + 1, out);
        else if (item->spacerItem())
            out += QString(depth * 2, QLatin1Char(' ')).toUtf8() + "stretch\n";
    }
}

} // namespace

class TestOptionsGolden : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstRunDefaults();
    void optionsOkWritesEveryControl();
    void optionsDialogOutline();

private:
    ScriptedDialogProvider *m_dialogs = nullptr;
    ScopedDialogProvider *m_scope = nullptr;
};

void TestOptionsGolden::init()
{
    test::clearSettings();
    m_dialogs = new ScriptedDialogProvider;
    m_scope = new ScopedDialogProvider(m_dialogs);
}

void TestOptionsGolden::cleanup()
{
    delete m_scope;
    delete m_dialogs;
}

void TestOptionsGolden::firstRunDefaults()
{
    // Defaults written from the fixed context only, with no Startup, so the hive holds exactly
    // what WriteDefaultSettings writes.
    WriteDefaultSettings(fixedContext());
    compareWithGolden(QStringLiteral("first-run.reg"), test::settingsBytes());
}

void TestOptionsGolden::optionsOkWritesEveryControl()
{
    WriteDefaultSettings(fixedContext());
    {
        TRegistry reg;
        QVERIFY(reg.OpenKey(kRoot + QStringLiteral("\\General"), false));
        // StartupDir has no check box, so it is set away from its default here, before the load,
        // rather than in the handler.
        reg.WriteInteger(QStringLiteral("StartupDir"), 1);
    }
    Startup s({QStringLiteral("cvnview")});
    m_dialogs->dialogHandler = [](QDialog *d) {
        auto *opt = static_cast<TOptForm *>(d);
        // Every control away from its default, so each one's value name
        // and kind show in the hive.
        for (QCheckBox *check : opt->findChildren<QCheckBox *>())
            check->setChecked(!check->isChecked());
        opt->findChild<QSpinBox *>(QStringLiteral("DelayTime"))->setValue(7);
        // Without the keys, OK creates every value afresh in its own order.
        TRegistry reg;
        // The keys are deleted while the dialog is open, after its load, so only OK's writes reach
        // the hive.
        for (const char *key : {"General", "Files", "Image", "Playback"})
            reg.DeleteKey(kRoot + QLatin1Char('\\') + QLatin1String(key));
        opt->BitBtn1Click();
        return int(QDialog::Accepted);
    };
    s.mainForm()->Generaloptions1Click();
    // Only the options dialog was shown, so no message interrupted the run.
    QCOMPARE(m_dialogs->dialogsShown, QStringList{QStringLiteral("OptForm")});
    compareWithGolden(QStringLiteral("options-ok.reg"), test::settingsBytes());
}

void TestOptionsGolden::optionsDialogOutline()
{
    WriteDefaultSettings(fixedContext());
    Startup s({QStringLiteral("cvnview")});
    TOptForm *opt = s.mainForm()->optForm();
    // Header line with the dialog's name and title; its layout follows, indented from depth 1.
    QByteArray out = "dialog " + opt->objectName().toUtf8() + " \"" + opt->windowTitle().toUtf8() + "\"\n";
    outline(opt->layout(), 1, out);
    compareWithGolden(QStringLiteral("options-dialog.txt"), out);
}

QTEST_MAIN(TestOptionsGolden)
#include "tst_optionsgolden.moc"
