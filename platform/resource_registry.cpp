/*
 * Keeps lists of pointers to dialog templates and icons, filled by registration and searched by
 * name without regard to case; the first match wins.
 */
#include <strings.h>

#include "platform/dialog_template.h"

namespace {
std::vector<const DialogTemplate*>& Dialogs() {
    // Made on first use, so registration during static initialisation finds a constructed list.
    static std::vector<const DialogTemplate*> all;
    return all;
}
std::vector<const IconImage*>& Icons() {
    static std::vector<const IconImage*> all;
    return all;
}
}  // namespace

void RegisterDialogTemplate(const DialogTemplate* dialog) {
    Dialogs().push_back(dialog);
}

const DialogTemplate* FindDialogTemplate(const char* name) {
    for (const DialogTemplate* d : Dialogs()) {
        if (::strcasecmp(d->name, name) == 0) return d;
    }
    return nullptr;
}

void RegisterIcon(const IconImage* icon) {
    Icons().push_back(icon);
}

const IconImage* FindIcon(const char* name) {
    for (const IconImage* i : Icons()) {
        if (::strcasecmp(i->name, name) == 0) return i;
    }
    return nullptr;
}
