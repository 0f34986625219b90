// Form fields of widgets copied into another document, rebuilt there as the source has them
// (PdfCopyFields.cpp).
#pragma once

#include "PdfContext.h"

#include <QSet>
#include <QString>

#include <functional>
#include <unordered_map>

namespace zepla::pdf {

// The fields of one copy of pages. A widget copied hangs under copies of its parent fields, each made once
// however many of its widgets are copied, so a radio group stays one group with its value and a field with
// widgets on several pages stays one field; the topmost field of each is listed in the target's form. A
// topmost field named like one the target's form already had is renamed ("name_2"), so that fields of two
// documents merged keep their own values.
class FieldCopies {
public:
    // The value of one entry of a field for the target, or null to leave the entry out; called inside a
    // MuPDF try block.
    using CopyEntry = std::function<pdf_obj*(pdf_obj* key, pdf_obj* value)>;

    FieldCopies(fz_context* ctx, pdf_document* target, pdf_document* source, CopyEntry copyEntry);

    // Hangs `copy`, the target's object copied from widget `widget` of the source, under copies of its parent
    // fields, or lists it in the form when it is a field of its own.
    void add(pdf_obj* widget, int copy);

private:
    // Puts `child` (a target object) under the copy of source field `parent`, made now when there is none;
    // returns that copy's number when it was made now, 0 otherwise.
    int hangUnder(int child, pdf_obj* parent);
    // Lists target field `field` in the form, renamed where a field the form had before holds its name.
    void list(int field);
    // Reads the names the target's form has before this copy, and gives it the source form's defaults.
    void readForm();

    fz_context* m_ctx;
    pdf_document* m_target;
    pdf_document* m_source;
    CopyEntry m_copyEntry;
    std::unordered_map<int, int> m_copies; // source field number, its copy's number
    QSet<QString> m_taken;                 // names of the form's topmost fields before this copy, and renames
    bool m_formRead = false;
};

} // namespace zepla::pdf
