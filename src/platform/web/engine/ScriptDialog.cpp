/*
 * Builds a page script's dialog from top to bottom: the message label, a text field only for a
 * prompt, the stop box only when offered, then the buttons, whose accept and reject close the
 * dialog with its result; once it has run, the caller reads value and stopAsked.
 */
#include "ScriptDialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ScriptDialog::ScriptDialog(
    Kind kind, const QString& origin, const QString& text, const QString& defaultValue, bool offerStop,
    bool stopTicked, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("scriptDialog"));
    setWindowTitle(QStringLiteral("%1 显示").arg(origin));
    auto* layout = new QVBoxLayout(this);
    auto* message = new QLabel(text, this);
    message->setTextFormat(Qt::PlainText);
    message->setWordWrap(true);
    layout->addWidget(message);
    // field stays null for an alert or a confirm, so value then returns a null text.
    if (kind == Prompt) {
        field = new QLineEdit(defaultValue, this);
        layout->addWidget(field);
    }
    if (offerStop) {
        stop = new QCheckBox(QStringLiteral("禁止此网页再显示对话框"), this);
        stop->setObjectName(QStringLiteral("stopDialogs"));
        stop->setChecked(stopTicked);
        layout->addWidget(stop);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    if (kind != Alert)
        buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString ScriptDialog::value() const
{
    return field ? field->text() : QString();
}

// false whenever the stop box was never offered, since stop is then null.
bool ScriptDialog::stopAsked() const
{
    return stop && stop->isChecked();
}
