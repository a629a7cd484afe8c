#pragma once

#include "app/BaseViewController.h"

class KitButton;
class QPlainTextEdit;
class ScrollView;

// Feedback (id 21): a free text sent with the device identifier through the root container
// ("bus/feed"); the answer comes back from the root container to the screen on top.
class SuggestViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit SuggestViewController(QWidget* parent = nullptr);
    ~SuggestViewController() override;

    [[nodiscard]] qint64 getMyViewPosition() const override { return 21; }
    void viewDidLoad() override;

    void doSubmit();
    // The keyboard is about to show (with its height) or to hide: the scroll view leaves it room.
    void keyboardWillShow(bool showing, double keyboardHeight);
    // The feedback answer relayed by the root container.
    void onProviderResponse(const NetRequestPtr& task, qint64 responseCode, const std::any& result) override;

    [[nodiscard]] QPlainTextEdit* suggestTF() const { return _suggestTF; }
    [[nodiscard]] ScrollView* getScrollView() const { return scrollView; }
    [[nodiscard]] KitButton* submitButton() const { return _submitButton; }

private:
    QPlainTextEdit* _suggestTF = nullptr;
    ScrollView* scrollView = nullptr;
    KitButton* _submitButton = nullptr;
};
