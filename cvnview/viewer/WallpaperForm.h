#pragma once
// "Change Desktop Wallpaper": the picture and how the desktop lays it out.

#include "cvnview/viewer/WallpaperCommand.h"

#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QToolButton;

namespace corvina {

class TWallpaperForm : public QDialog {
    Q_OBJECT
public:
    // The origins go from 0 to the screen's width and height.
    explicit TWallpaperForm(const QSize &screen, QWidget *parent = nullptr);

    WallpaperChoice choice() const;
    void setChoice(const WallpaperChoice &choice);

    void SpeedButton1Click();
    void DisplayClick();

    QLabel *Label1;
    QLineEdit *Wallpaper;
    QToolButton *SpeedButton1;
    QGroupBox *Display;
    // "&Tile", "&Center", "&Fit to screen", "Custom &position".
    QRadioButton *DisplayItems[4];
    QGroupBox *Position;
    QSpinBox *OriginX;
    QSpinBox *OriginY;
    QCheckBox *TileAroundImage;
    QPushButton *BitBtn1;
    QPushButton *BitBtn2;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    WallpaperDisplay display() const;
};

} // namespace corvina
