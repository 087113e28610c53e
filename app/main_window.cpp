#include "main_window.h"

#include "base/configuration.h"
#include "base/message_box.h"
#include "colors.h"
#include "data/data_module.h"
#include "exception_handler.h"
#include "glyphs.h"
#include "looks.h"
#include "menu_buttons.h"
#include "suite_files.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QScreen>

namespace {
void paintBackground(QWidget* widget, const QColor& color) {
    setPaletteColor(widget, QPalette::Window, color);
    widget->setAutoFillBackground(true);
}
} // namespace

TFormTabelas::TFormTabelas(QWidget* parent) : QWidget(parent) {
    setObjectName("FormTabelas");
    setWindowTitle("QUELVORA  -  Tabelas  Técnicas");
    setFont(pixelFont("MS Sans Serif", 11));

    PainelTabelas = new QFrame(this);
    PainelTabelas->setObjectName("PainelTabelas");
    for (const MenuButton& entry : menuButtons()) {
        auto* button = new QPushButton(QString::fromUtf8(entry.caption), PainelTabelas);
        button->setObjectName(entry.name);
        button->setGeometry(entry.left, entry.top, menuButtonWidth, menuButtonHeight);
        button->setFont(arialFont(16, entry.bold));
        // Disabled buttons keep the system's grey text.
        QPalette palette = button->palette();
        palette.setColor(QPalette::Active, QPalette::ButtonText, entry.color);
        palette.setColor(QPalette::Inactive, QPalette::ButtonText, entry.color);
        button->setPalette(palette);
        button->setIconSize(QSize(16, 16));
        button->setAutoDefault(true); // Enter presses the button that has the focus
        menuButtons_.append(button);
    }
    // Creation order is the tab order: down the left column, then down the right one.
    for (qsizetype i = 1; i < menuButtons_.size(); ++i)
        setTabOrder(menuButtons_[i - 1], menuButtons_[i]);

    BotUIXGR = menuButton("BotUIXGR");
    BotSair = menuButton("BotSair");
    for (QPushButton* button : menuButtons_)
        button->setIcon(button == BotSair ? exitGlyph()
                                          : tableGlyph(button->palette().color(QPalette::ButtonText)));
    BotSair->setLayoutDirection(Qt::RightToLeft); // its picture goes to the right of the caption
    connect(BotSair, &QPushButton::clicked, this, &TFormTabelas::BotSairClick);

    cancelButton_ = BotSair;
}

QPushButton* TFormTabelas::menuButton(const QString& name) const {
    for (QPushButton* button : menuButtons_)
        if (button->objectName() == name) return button;
    return nullptr;
}

void TFormTabelas::FormCreate() {
    PainelTabelas->setGeometry(rect());
    configuracao().PastaPrograma = pastaDoPrograma();
    paintBackground(this, colorFromNumber(configuracao().CorFundo));
    resize(800, 600);
    // A window manager may withhold the activation, or deliver it late: the menu is
    // not usable before a login that will be asked.
    if (!existeSaltaTab()) {
        DesabilitaMenu();
        menuAwaitsLogin_ = true;
    }
}

void TFormTabelas::DesabilitaMenu() {
    for (QPushButton* button : menuButtons_)
        button->setEnabled(false);
}

void TFormTabelas::HabilitaMenu() {
    for (QPushButton* button : menuButtons_)
        button->setEnabled(true);
}

bool TFormTabelas::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Show:
        if (!activationDone_ && !testAttribute(Qt::WA_Moved)) {
            // Centred on the screen the first time it is shown.
            if (QScreen* screen = this->screen()) {
                QRect area = screen->availableGeometry();
                move(area.center() - QPoint(width() / 2, height() / 2));
            }
        }
        break;
    case QEvent::Resize:
        PainelTabelas->setGeometry(rect());
        break;
    case QEvent::WindowActivate:
        // Only the first activation counts: message boxes and other programs hand the
        // focus back without running the steps again.
        if (!activationDone_) {
            activationDone_ = true;
            protegido([this] { FormActivate(); });
            emit activated();
        }
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void TFormTabelas::FormActivate() {
    paintBackground(PainelTabelas, colorFromNumber(configuracao().CorFundo));
    PainelTabelas->setVisible(true);
    BotUIXGR->setText(modoGrama() ? "Conversão para g" : "Conversão para mg");
    if (existeSaltaTab()) {
        // The marker came after the window was created: no login, the menu is usable.
        if (menuAwaitsLogin_) HabilitaMenu();
        menuAwaitsLogin_ = false;
        escreveUltimaAtividade(QDateTime::currentDateTime());
        return;
    }
    DesabilitaMenu();
    AbreLogin();
}

QStringList gravaAlteracoesPendentes() {
    QStringList notStored;
    if (!DM) return notStored;
    for (const TDM::NotStored& set : DM->writePendingChanges())
        notStored << set.table + ": " +
                         (set.serverAway ? servidorSemResposta(configuracao().IPServidor) : set.why);
    return notStored;
}

void TFormTabelas::closeEvent(QCloseEvent* event) {
    // Changes still pending are written before the rebuild reads the tables; what can't
    // be is named, not dropped unseen, in one box: the editors' asks whether to close.
    bool closes = true;
    protegido([&] {
        if (GravaPendentes) {
            closes = GravaPendentes();
        } else if (const QStringList notStored = gravaAlteracoesPendentes(); !notStored.isEmpty()) {
            mostraMensagem("As alterações abaixo não foram gravadas:\r" + notStored.join('\r'));
        }
    });
    if (!closes) return event->ignore();
    protegido([this] { FormClose(); });
    event->accept();
}

void TFormTabelas::FormClose() {
    apagaEmUso();
    if (modoGrama() && CarregaTabelaUIxGR) CarregaTabelaUIxGR();
}

void TFormTabelas::BotSairClick() {
    close();
}

void TFormTabelas::keyPressEvent(QKeyEvent* event) {
    // Escape that no control took presses the cancel button.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) return pressCancelButton();
    // Enter that no control took presses the default button of the panel shown.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier)
        for (QPushButton* button : findChildren<QPushButton*>())
            if (button->isDefault() && button->isVisible() && button->isEnabled()) return button->click();
    QWidget::keyPressEvent(event);
}

void TFormTabelas::pressCancelButton() {
    if (cancelButton_ && cancelButton_->isEnabled() && cancelButton_->isVisible()) cancelButton_->click();
}
