#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;

// A page script's alert, confirm or prompt, in the application's language: the text as the page
// wrote it (never as markup), a field for a prompt, 确定 and (but for an alert) 取消, and, when the
// page has shown dialogs in a row, the way out: "禁止此网页再显示对话框".
class ScriptDialog : public QDialog {
    Q_OBJECT
public:
    enum Kind { Alert, Confirm, Prompt };

    // origin: who shows it ("host:port"), in the title; offerStop: with the way out, ticked
    // already when stopTicked.
    ScriptDialog(Kind kind, const QString& origin, const QString& text, const QString& defaultValue,
        bool offerStop, bool stopTicked, QWidget* parent);

    [[nodiscard]] QString value() const;
    // Whether the rider asked that the page show no more dialogs.
    [[nodiscard]] bool stopAsked() const;

private:
    QLineEdit* field = nullptr;
    QCheckBox* stop = nullptr;
};
