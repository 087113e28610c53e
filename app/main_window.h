#pragma once

#include <QFrame>
#include <QPushButton>
#include <QWidget>

// The program's one window: the table menu, and above it the login and the editor panels.
class TFormTabelas : public QWidget {
    Q_OBJECT
public:
    explicit TFormTabelas(QWidget* parent = nullptr);

    void FormCreate();
    void DesabilitaMenu();
    void HabilitaMenu();

    QFrame* PainelTabelas = nullptr;
    QPushButton* BotUIXGR = nullptr;
    QPushButton* BotSair = nullptr;
    QPushButton* menuButton(const QString& name) const;

    // The button that Escape presses, when it is enabled.
    void setCancelButton(QPushButton* button) { cancelButton_ = button; }
    QPushButton* cancelButton() const { return cancelButton_; }

signals:
    // The activation steps have run.
    void activated();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormActivate();
    void FormClose();
    void BotSairClick();
    void AbreLogin();
    void pressCancelButton();

    QList<QPushButton*> menuButtons_;
    QPushButton* cancelButton_ = nullptr;
    bool activationDone_ = false;
};

TFormTabelas* FormTabelas();
