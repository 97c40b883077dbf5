// Dialogs: boxes built from the registered dialog templates, message boxes
// and the beep (the open-file dialog is in qt_open_file.cpp). Each runs Qt's
// modal loop, inside which the message pump goes on dispatching posted
// messages and ticks.
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

#include "platform/dialog_template.h"
#include "platform/qt/qt_internal.h"
#include "platform/qt/qt_platform.h"

namespace {

QWidget* OwnerWidget(HWND owner) {
    QtWindow* window = ToWindow(owner);
    return IsLiveWindow(window) ? window->widget.data() : nullptr;
}

// A box from a template: no caption and no system menu, closed only by
// EndDialog. Enter sends IDOK and Esc IDCANCEL to the dialog procedure,
// which decides.
class TemplateDialog : public QDialog {
public:
    TemplateDialog(QtWindow* record, QWidget* parent)
        : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), record_(record) {}

    void Command(int id) {
        if (record_->dialogProcedure != nullptr) {
            record_->dialogProcedure(ToHandle(record_), WM_COMMAND, static_cast<WPARAM>(id), 0);
        }
    }

    void reject() override { Command(IDCANCEL); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            Command(IDOK);
            return;
        }
        QDialog::keyPressEvent(event);  // Esc comes back as reject()
    }
    void closeEvent(QCloseEvent* event) override { event->ignore(); }

private:
    QtWindow* record_;
};

QPixmap IconPixmap(const char* name) {
    HICON icon = LoadIcon(nullptr, name);
    return icon != nullptr ? QPixmap::fromImage(static_cast<QtIcon*>(ToObject(icon))->image)
                           : QPixmap();
}

int QtDialogBox(HINSTANCE, const char* templateName, HWND owner, DLGPROC procedure) {
    const DialogTemplate* t = FindDialogTemplate(templateName);
    if (t == nullptr) return -1;
    QtWindow* record = NewWindowRecord();
    record->dialogProcedure = procedure;

    QWidget* parent = OwnerWidget(owner);
    TemplateDialog dialog(record, parent);
    record->dialog = &dialog;
    QFont font = QApplication::font();
    if (t->fontPoints > 0) font.setPointSize(t->fontPoints);
    dialog.setFont(font);
    // Dialog units: a quarter of the average character width, an eighth of the line height.
    const QFontMetrics fm(font);
    const int baseX = std::max(1, fm.averageCharWidth());
    const int baseY = std::max(1, fm.height());
    auto dx = [baseX](int units) { return units * baseX / 4; };
    auto dy = [baseY](int units) { return units * baseY / 8; };
    dialog.setFixedSize(dx(t->width), dy(t->height));

    QWidget* firstTabStop = nullptr;
    for (const DialogControl& c : t->controls) {
        const QRect geometry(dx(c.x), dy(c.y), dx(c.width), dy(c.height));
        const QString className = QString::fromLatin1(c.className).toLower();
        if (className == QLatin1String("button")) {
            auto* button = new QPushButton(ShownText(c.text), &dialog);
            button->setGeometry(geometry);
            button->setAutoDefault(false);
            const int id = c.id;
            QObject::connect(button, &QPushButton::clicked, [&dialog, id] { dialog.Command(id); });
            if ((c.style & WS_TABSTOP) && firstTabStop == nullptr) firstTabStop = button;
        } else if ((c.style & 0x0F) == SS_ICON) {
            auto* label = new QLabel(&dialog);
            label->setPixmap(IconPixmap(c.text));
            label->setGeometry(geometry.x(), geometry.y(), 32, 32);  // an icon keeps its own size
        } else {
            auto* label = new QLabel(ShownText(c.text), &dialog);
            const bool centred = (c.style & 0x0F) == SS_CENTER;
            QRect box = geometry;
            // Our fonts run wider than the old system font: a centred text
            // that does not fit grows evenly on both sides instead of being cut.
            const int needed = fm.horizontalAdvance(label->text()) + 2;
            if (centred && needed > box.width())
                box.adjust(-(needed - box.width()) / 2, 0, (needed - box.width() + 1) / 2, 0);
            label->setGeometry(box);
            label->setAlignment((centred ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignTop);
        }
    }
    if (parent != nullptr) {
        dialog.move(parent->mapToGlobal(QPoint(dx(t->x), dy(t->y))));
    }

    int result = 0;
    const BOOL focusDefault =
        procedure != nullptr ? procedure(ToHandle(record), WM_INITDIALOG, 0, 0) : TRUE;
    if (focusDefault && firstTabStop != nullptr) firstTabStop->setFocus();
    if (!record->dialogEnded) {
        record->dialogResult = dialog.exec();
    }
    result = record->dialogResult;
    record->destroyed = true;
    record->dialog = nullptr;
    return result;
}

void QtEndDialog(HWND handle, int result) {
    QtWindow* record = ToWindow(handle);
    if (!IsLiveWindow(record)) return;
    record->dialogEnded = true;
    record->dialogResult = result;
    if (record->dialog) record->dialog->done(result);
}

int QtMessageBox(HWND owner, const char* text, const char* caption, UINT style) {
    QMessageBox box(OwnerWidget(owner));
    switch (style & 0xF0) {
        case MB_ICONHAND:
            box.setIcon(QMessageBox::Critical);
            break;
        case 0x20:
            box.setIcon(QMessageBox::Question);
            break;
        case 0x30:
            box.setIcon(QMessageBox::Warning);
            break;
        case 0x40:
            box.setIcon(QMessageBox::Information);
            break;
        default:
            break;
    }
    box.setWindowTitle(ShownText(caption));
    box.setText(ShownText(text));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
    return IDOK;
}

void QtMessageBeep(UINT) {
    QApplication::beep();
}

}  // namespace

void FillDialogTable(PlatformBackend& b) {
    b.dialogBox = QtDialogBox;
    b.endDialog = QtEndDialog;
    b.messageBox = QtMessageBox;
    b.messageBeep = QtMessageBeep;
    b.getOpenFileName = QtGetOpenFileName;
    b.chooseFont = ChooseQtFont;
}
