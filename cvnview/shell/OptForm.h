#pragma once
// The options dialog. Its controls are the live option values that the
// rest of the program reads; it lives from start-up to shutdown.

#include <QDialog>
#include <QHash>

class QCheckBox;
class QSpinBox;
class QTabWidget;
class QStatusBar;
class QButtonGroup;

namespace corvina {

class TMainForm;

class TOptForm : public QDialog {
    Q_OBJECT
public:
    enum Page { GeneralPage = 0, FileTypesPage = 1, ImagePage = 2, AudioVideoPage = 3 };
    static constexpr int AcceptedTag = 171;

    // Creation loads every option; with tag 0 it also runs the start-up pass
    // on the main window.
    TOptForm(TMainForm *main, int tag = 0);

    bool checked(const char *name) const;
    void setChecked(const char *name, bool on);
    int delayTime() const;
    int startupDirIndex() const { return m_startupDir; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The load routine; returns false when a value could not be read (the
    // error has then been shown).
    bool FormCreate();
    void openFromMenu();
    void openOnPage(Page page);
    void BitBtn1Click();      // OK
    void BitBtn3Click();      // Load Default
    void Button1Click();      // the filter button

signals:
    void statusText(const QString &text);

protected:
    bool event(QEvent *event) override;

private:
    void buildControls();
    void startupPass(const QString &startFolder);
    void StretchImageClick();
    void TileImageClick();

    TMainForm *m_main;
    int m_tag = 0;
    int m_startupDir = 1;
    QHash<QString, QCheckBox *> m_checks;
    QSpinBox *m_delayTime = nullptr;
    QTabWidget *m_pages = nullptr;
    QStatusBar *m_status = nullptr;
};

} // namespace corvina
