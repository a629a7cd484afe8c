#pragma once

#include "app/BaseViewController.h"

class ImageView;
class QLabel;

// Screen 22, "帮助": who runs the service, the QR code of the service and the company's name.
// Laid out once; it asks no server.
class HelpViewController : public BaseViewController {
    Q_OBJECT
public:
    explicit HelpViewController(QWidget* parent = nullptr);

    [[nodiscard]] qint64 getMyViewPosition() const override { return 22; }
    void viewDidLoad() override;

    // What the screen shows, for its tests.
    [[nodiscard]] QLabel* introductionLabel() const { return introduction; }
    [[nodiscard]] ImageView* codeView() const { return code; }
    [[nodiscard]] QLabel* companyLabel() const { return company; }

private:
    QLabel* introduction = nullptr;
    ImageView* code = nullptr;
    QLabel* company = nullptr;
};
