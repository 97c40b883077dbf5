// The open-file dialog while it is shown, driven through its widgets as a
// user drives it.
#pragma once

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <ostream>

struct OpenFileBox {
    QDialog* dialog = nullptr;

    // The modal dialog now shown, when it is the open-file dialog.
    static OpenFileBox Shown() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog->findChild<QListWidget*>() == nullptr) return {};
        return {dialog};
    }
    explicit operator bool() const { return dialog != nullptr; }

    QListWidget* List() const { return dialog->findChild<QListWidget*>(); }
    QLineEdit* Name() const { return dialog->findChild<QLineEdit*>(); }
    QComboBox* Type() const { return dialog->findChild<QComboBox*>(); }
    QString Folder() const { return dialog->findChild<QLabel*>(QStringLiteral("folder"))->text(); }
    QString Note() const { return dialog->findChild<QLabel*>(QStringLiteral("note"))->text(); }

    // What the list shows, top to bottom (folders end in "/").
    QStringList Items() const {
        QStringList items;
        for (int row = 0; row < List()->count(); ++row)
            items << List()->item(row)->text();
        return items;
    }
    // A double click on the item that shows text (a click first: a double
    // click arrives after one).
    void DoubleClick(const QString& text) const {
        const auto found = List()->findItems(text, Qt::MatchExactly);
        if (found.isEmpty()) return;
        const QPoint at = List()->visualItemRect(found.first()).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(List()->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }
    void Click(const QString& button) const {
        for (QPushButton* b : dialog->findChildren<QPushButton*>()) {
            if (b->text().remove(QLatin1Char('&')) == button) b->click();
        }
    }
};

inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
