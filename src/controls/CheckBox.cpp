/*
 * Sets up the check box's image and title, reads its starting state from the user defaults under
 * the title, and flips it on each tap, storing the new state back and redrawing the image.
 */
#include "controls/CheckBox.h"

#include "platform/kit/KitImage.h"
#include "platform/kit/TapGestureRecognizer.h"
#include "platform/kit/UserDefaults.h"
#include "util/Fonts.h"

CheckBox::CheckBox(const QRect& frame, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    setGeometry(frame);

    auto* image = new QLabel(this);
    image->setGeometry(0, 0, 15, 15);
    image->setScaledContents(true);
    _imgView = image;

    auto* label = new QLabel(title, this);
    label->setGeometry(15, 0, 65, 15);
    label->setFont(Fonts::systemFontOfSize(15));
    _textLabel = label;

    new TapGestureRecognizer(this, [this](GestureRecognizer*) { changeChoose(); });

    _choose = UserDefaults::standardUserDefaults().stringForKey(title) == QString::fromUtf8(chosenText);
    showImage();
}

void CheckBox::changeChoose()
{
    _choose = !_choose;
    showImage();
    // The read key is the constructor's title but the written key is the label's current text, so
    // they differ once setTextLabel swaps the label.
    if (_textLabel) {
        UserDefaults::standardUserDefaults().setObject(
            QString::fromUtf8(_choose ? chosenText : notChosenText), _textLabel->text());
    }
}

void CheckBox::showImage()
{
    if (_imgView)
        _imgView->setPixmap(
            KitImage::named(_choose ? QStringLiteral("ic_selected") : QStringLiteral("ic_noselected")).toPixmap());
}
