// The open-file dialog. It lists a folder by the bytes of its names, so a
// name that is not UTF-8 (Shift_JIS, as old archives and disks have them)
// is listed and opens by its own bytes; it is shown as UTF-8 when it is
// that, else decoded from code page 932. Folders come first, each group in
// natural order; ".." goes up. A double click or Enter opens a folder or
// chooses a file; "Choose Folder" chooses the folder being listed.
#include <QComboBox>
#include <QDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "platform/qt/qt_internal.h"
#include "text/display_name.h"
#include "text/natural_order.h"

namespace fs = std::filesystem;

namespace {

QString Shown(const std::string& bytes) {
    return ShownText(bytes.c_str());
}

struct Filter {
    QString label;
    std::vector<std::string> patterns;
};

// The record's filter: pairs of NUL-terminated texts (a label, then
// patterns parted by ";"), ended by an empty text.
std::vector<Filter> ParseFilters(const char* text) {
    std::vector<Filter> filters;
    if (text == nullptr) return filters;
    for (const char* p = text; *p != '\0';) {
        Filter filter{Shown(p), {}};
        p += std::char_traits<char>::length(p) + 1;
        if (*p == '\0') break;
        const std::string_view patterns(p);
        p += patterns.size() + 1;
        for (size_t start = 0; start <= patterns.size();) {
            size_t end = patterns.find(';', start);
            if (end == std::string_view::npos) end = patterns.size();
            if (end > start) filter.patterns.emplace_back(patterns.substr(start, end - start));
            start = end + 1;
        }
        filters.push_back(std::move(filter));
    }
    return filters;
}

char Folded(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
}

// "*" and "?" against a name's bytes, letters without regard to case
// ("*.ESC" takes "a.esc": names on Linux keep their case). "*.*" takes every
// name, as it always did, also one without a dot.
bool Matches(std::string_view pattern, std::string_view name) {
    if (pattern == "*.*") return true;
    size_t p = 0, n = 0, star = std::string_view::npos, resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == '?' || Folded(pattern[p]) == Folded(name[n]))) {
            ++p;
            ++n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

// The path that a typed text names from folder: each part is taken as its
// bytes when the path goes on so, else as the name that shows as that text
// (a Shift_JIS name is typed as its characters).
fs::path PathOfText(const fs::path& folder, const std::string& text) {
    fs::path path = text.starts_with('/') ? fs::path("/") : folder;
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        start = end + 1;
        std::error_code error;
        if (part.empty() || fs::exists(path / part, error)) {
            path /= part;
            continue;
        }
        for (fs::directory_iterator it(path, error); !error && it != fs::directory_iterator();
             it.increment(error)) {
            if (DisplayName(it->path().filename().native()) == part) {
                part = it->path().filename().native();
                break;
            }
        }
        path /= part;
    }
    return path;
}

struct Entry {
    std::string name;   // the bytes, as the folder has them
    std::string shown;  // as UTF-8
    bool folder;
};

class OpenFileDialog : public QDialog {
public:
    OpenFileDialog(QWidget* parent, const QString& title, std::vector<Filter> filters,
                   bool fileMustExist)
        : QDialog(parent), filters_(std::move(filters)), fileMustExist_(fileMustExist) {
        setWindowTitle(title);
        auto* grid = new QGridLayout(this);
        folderLabel_ = new QLabel(this);
        folderLabel_->setObjectName(QStringLiteral("folder"));
        folderLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        list_ = new QListWidget(this);
        name_ = new QLineEdit(this);
        filter_ = new QComboBox(this);
        for (const Filter& f : filters_)
            filter_->addItem(f.label);
        note_ = new QLabel(this);
        note_->setObjectName(QStringLiteral("note"));
        auto* nameLabel = new QLabel(QStringLiteral("File &Name:"), this);
        nameLabel->setBuddy(name_);
        auto* typeLabel = new QLabel(QStringLiteral("List Files of &Type:"), this);
        typeLabel->setBuddy(filter_);
        grid->addWidget(folderLabel_, 0, 0, 1, 2);
        grid->addWidget(list_, 1, 0, 1, 2);
        grid->addWidget(nameLabel, 2, 0);
        grid->addWidget(name_, 2, 1);
        grid->addWidget(typeLabel, 3, 0);
        grid->addWidget(filter_, 3, 1);
        grid->addWidget(note_, 4, 0, 1, 2);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch();
        for (const auto& [text, action] :
             {std::pair<QString, void (OpenFileDialog::*)()>{QStringLiteral("Choose &Folder"),
                                                             &OpenFileDialog::ChooseFolder},
              {QStringLiteral("OK"), &OpenFileDialog::TakeName},
              {QStringLiteral("Cancel"), &OpenFileDialog::reject}}) {
            auto* button = new QPushButton(text, this);
            // Enter is the dialog's own (see keyPressEvent), whichever button has the focus.
            button->setAutoDefault(false);
            QObject::connect(button, &QPushButton::clicked, this, action);
            buttons->addWidget(button);
        }
        grid->addLayout(buttons, 5, 0, 1, 2);
        resize(520, 400);

        QObject::connect(filter_, &QComboBox::currentIndexChanged, this, [this] { Fill(); });
        QObject::connect(list_, &QListWidget::currentItemChanged, this,
                         [this](QListWidgetItem* item) {
                             const Entry* entry = EntryOf(item);
                             if (entry != nullptr && !entry->folder)
                                 name_->setText(QString::fromStdString(entry->shown));
                         });
        QObject::connect(list_, &QListWidget::itemDoubleClicked, this,
                         [this](QListWidgetItem* item) { Activate(item); });
    }

    // Lists folder with name in the name box (and chosen in the list when it is there).
    void Start(int filterIndex, const fs::path& folder, const std::string& name) {
        filter_->setCurrentIndex(std::clamp(filterIndex, 0, std::max(0, filter_->count() - 1)));
        List(folder);
        name_->setText(Shown(name));
        for (int row = 0; row < list_->count(); ++row) {
            const Entry* entry = EntryOf(list_->item(row));
            if (entry != nullptr && !entry->folder && entry->name == name)
                list_->setCurrentRow(row);
        }
        name_->selectAll();
        name_->setFocus();
    }

    fs::path chosen;
    int chosenFilter() const { return filter_->currentIndex(); }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const bool inList = focusWidget() == list_;
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            if (inList && list_->currentItem() != nullptr) {
                Activate(list_->currentItem());
            } else {
                TakeName();
            }
            return;
        }
        if (event->key() == Qt::Key_Backspace && inList) {
            List(folder_.parent_path());
            return;
        }
        QDialog::keyPressEvent(event);  // Esc cancels
    }

private:
    const Entry* EntryOf(const QListWidgetItem* item) const {
        if (item == nullptr) return nullptr;
        const int index = item->data(Qt::UserRole).toInt();
        return index >= 0 && index < static_cast<int>(entries_.size()) ? &entries_[index] : nullptr;
    }

    void List(const fs::path& folder) {
        folder_ = folder;
        entries_.clear();
        note_->clear();
        std::error_code error;
        fs::directory_iterator it(folder_, error);
        if (error) {
            note_->setText(QStringLiteral("This folder cannot be read: ") +
                           QString::fromStdString(error.message()));
        }
        for (; !error && it != fs::directory_iterator(); it.increment(error)) {
            std::string name = it->path().filename().native();
            if (name.empty() || name[0] == '.') continue;  // hidden, as by custom
            std::error_code ignored;
            const bool folder = it->is_directory(ignored);
            std::string shown = DisplayName(name);
            entries_.push_back({std::move(name), std::move(shown), folder});
        }
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
            if (a.folder != b.folder) return a.folder;
            return NaturalLess(a.shown, b.shown);
        });
        if (folder_.has_relative_path()) entries_.insert(entries_.begin(), {"..", "..", true});
        folderLabel_->setText(Shown(folder_.native()));
        Fill();
    }

    // The list as the chosen filter shows the folder: every folder, the files that match.
    void Fill() {
        list_->clear();
        const int index = filter_->currentIndex();
        for (size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (!entry.folder && index >= 0 && index < static_cast<int>(filters_.size())) {
                const auto& patterns = filters_[index].patterns;
                if (std::none_of(patterns.begin(), patterns.end(),
                                 [&](const std::string& p) { return Matches(p, entry.name); }))
                    continue;
            }
            auto* item = new QListWidgetItem(
                QString::fromStdString(entry.folder ? entry.shown + '/' : entry.shown), list_);
            item->setData(Qt::UserRole, static_cast<int>(i));
        }
    }

    void Activate(const QListWidgetItem* item) {
        const Entry* entry = EntryOf(item);
        if (entry == nullptr) return;
        if (entry->name == "..") {
            List(folder_.parent_path());
        } else if (entry->folder) {
            List(folder_ / entry->name);
        } else {
            Choose(folder_ / entry->name);
        }
    }

    // OK: the name box names a file to choose or a folder to go to, from the
    // folder listed or from the root. A name as the list shows it stands for
    // that entry's bytes, which need not be UTF-8.
    void TakeName() {
        const std::string text = name_->text().toStdString();
        if (text.empty()) {
            if (list_->currentItem() != nullptr) Activate(list_->currentItem());
            return;
        }
        const Entry* current = EntryOf(list_->currentItem());
        fs::path path = current != nullptr && current->shown == text ? folder_ / current->name
                                                                     : PathOfText(folder_, text);
        path = path.lexically_normal();
        if (path.has_relative_path() && !path.has_filename()) path = path.parent_path();
        std::error_code error;
        const fs::file_status status = fs::status(path, error);
        if (fs::is_directory(status)) {
            List(path);
            name_->clear();
        } else if (fs::exists(status) ||
                   (!fileMustExist_ && fs::is_directory(path.parent_path(), error))) {
            Choose(path);
        } else {
            note_->setText(QStringLiteral("There is no file \"%1\".").arg(name_->text()));
            name_->selectAll();
        }
    }

    void ChooseFolder() { Choose(folder_); }

    void Choose(const fs::path& path) {
        chosen = path;
        accept();
    }

    std::vector<Filter> filters_;
    bool fileMustExist_;
    fs::path folder_;
    std::vector<Entry> entries_;
    QLabel* folderLabel_;
    QListWidget* list_;
    QLineEdit* name_;
    QComboBox* filter_;
    QLabel* note_;
};

// Where the dialog starts: the folder of the current file (of its archive,
// for ARCHIVE::MEMBER) with its name in the box; else the initial folder;
// else the current one.
void StartingPoint(const OPENFILENAME& record, fs::path* folder, std::string* name) {
    std::error_code error;
    *folder = fs::current_path(error);
    if (record.lpstrInitialDir != nullptr && *record.lpstrInitialDir != '\0')
        *folder = fs::absolute(record.lpstrInitialDir, error);
    if (record.lpstrFile == nullptr || record.lpstrFile->empty()) return;
    std::string file = *record.lpstrFile;
    const size_t member = file.find("::");
    if (member != std::string::npos && !fs::exists(file, error) &&
        fs::is_regular_file(file.substr(0, member), error))
        file.resize(member);
    const fs::path path = fs::absolute(file, error).lexically_normal();
    if (fs::is_directory(path, error)) {
        *folder = path;
    } else if (fs::is_directory(path.parent_path(), error)) {
        *folder = path.parent_path();
        *name = path.filename().native();
    }
}

}  // namespace

BOOL QtGetOpenFileName(OPENFILENAME* record) {
    if (record == nullptr) return FALSE;
    QtWindow* owner = ToWindow(record->hwndOwner);
    OpenFileDialog dialog(IsLiveWindow(owner) ? owner->widget.data() : nullptr,
                          Shown(record->lpstrTitle != nullptr ? record->lpstrTitle : ""),
                          ParseFilters(record->lpstrFilter),
                          (record->Flags & OFN_FILEMUSTEXIST) != 0);
    fs::path folder;
    std::string name;
    StartingPoint(*record, &folder, &name);
    dialog.Start(static_cast<int>(record->nFilterIndex) - 1, folder, name);
    if (dialog.exec() != QDialog::Accepted) return FALSE;
    if (record->lpstrFile != nullptr) *record->lpstrFile = dialog.chosen.native();
    if (record->lpstrFileTitle != nullptr) {
        *record->lpstrFileTitle = dialog.chosen.has_filename() ? dialog.chosen.filename().native()
                                                               : dialog.chosen.native();
    }
    if (record->lpstrFilter != nullptr) record->nFilterIndex = dialog.chosenFilter() + 1;
    return TRUE;
}
