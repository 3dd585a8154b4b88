#pragma once
// The options dialog. Its controls are the live option values that the
// rest of the program reads; it lives from start-up to shutdown.

#include "common/OptionSchema.h"

#include <QDialog>

#include <array>

class QCheckBox;
class QPushButton;
class QTabWidget;
class QStatusBar;

namespace corvina {

class TMainForm;

// The typed accessors (autoOpen(), delayTime(), ...) read the live controls.
class TOptForm : public QDialog, public OptionValues {
    Q_OBJECT
public:
    enum Page {
        GeneralPage = int(OptionPage::General),
        FileTypesPage = int(OptionPage::FileTypes),
        ImagePage = int(OptionPage::Image),
        AudioVideoPage = int(OptionPage::AudioVideo),
    };
    static constexpr int AcceptedTag = 171;

    // Creation loads every option; with tag 0 it also runs the start-up pass
    // on the main window.
    TOptForm(TMainForm *main, int tag = 0);

    // A check box by its control name ("ShowListbox"); false for any other.
    bool checked(const char *name) const;
    void setChecked(const char *name, bool on);
    // The live value of an option, in its stored form.
    int optionValue(Option option) const override;
    void setOptionValue(Option option, int value);
    // The thumbnail check box of the General page, kept beside the table's
    // options: stored as ShowThumbnails (a DWORD) under General.
    bool showThumbnails() const;
    int startupDirIndex() const { return startupDir() - 1; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    // The load routine; returns false when a value could not be read (the
    // error has then been shown).
    bool FormCreate();
    void openFromMenu();
    void openOnPage(Page page);
    void BitBtn1Click(); // OK
    void BitBtn3Click(); // Load Default
    void Button1Click(); // the filter button

signals:
    void statusText(const QString &text);

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    QCheckBox *checkBox(Option option) const;
    void startupPass(const QString &startFolder);
    void StretchImageClick();
    void TileImageClick();

    TMainForm *m_main;
    int m_tag = 0;
    // One widget per option; a hidden option's value is kept in m_held.
    std::array<QWidget *, kOptionCount> m_controls{};
    std::array<int, kOptionCount> m_held{};
    QTabWidget *m_pages = nullptr;
    QStatusBar *m_status = nullptr;
    QPushButton *m_ok = nullptr;
    QCheckBox *m_showThumbnails = nullptr;
};

} // namespace corvina
