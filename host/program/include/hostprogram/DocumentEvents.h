#pragma once
// What the host answers and plays on its one document: Get of the target document's
// properties, the image-size event, and history steps.
//
// Get answers two references:
// - the target document (classDocument, typeOrdinal / enumTarget):
//   'NmbL' integer   layers besides the background (so a flat image has 0),
//   'Md  ' enumerated of 'ClrS': the colour mode alone, whatever the depth:
//          'Gryc' Grayscale, 'RGBC' RGB, 'CMSF' CMYK, 'LbCl' Lab,
//   'Dpth' integer   bits per sample: 8, 16 or 32,
//   'Ttl ' string    the document's title,
//   'Wdth', 'Hght'   unit floats in '#Pxl', 'Rslt' unit float in '#Rsl' (horizontal);
// - the background layer's property ('BckL' / 'Bckg') of the target document: 'Cnt '
//   integer, 1 when the document has a background layer, else 0.
// Anything else is kHostErrNoTarget with a text under 'Msge'.
//
// The image-size event 'ImgS' takes 'Wdth' and 'Hght' as unit floats in '#Pxl' (rounded half
// away from zero to whole pixels), 'Rslt' as a unit float in '#Rsl' (dots per inch, both
// directions), 'CnsP' false and 'Intr' enumerated 'Intp' / 'Nrst'. A missing side or
// resolution keeps the document's; a missing 'Intr' means nearest neighbour. Any other unit
// or interpolation, constrained proportions, or a size or resolution out of range is
// kPIParamErr with a text under 'Msge', and the document stays as it was.
//
// Host thread only; nothing here keeps state beyond the document it is given.

#include "host/Document.h"
#include "hostsuites/SuiteHost.h"

#include <optional>

namespace Vemra::Host {

// The 'Md  ' value for a colour mode.
DescriptorEnumID modeEnumeration(ColorMode mode);

// Whether the reference is exactly the target document.
bool isTargetDocument(const ActionReference& reference);

OSErr answerDocumentGet(const Document& document, const ActionReference& reference,
                        ActionDescriptor& result);

OSErr playImageSize(Document& document, const ActionDescriptor& parameters, ActionDescriptor& result);

// Makes SuspendHistory one step of the document's history: the step begins with a snapshot,
// and a failed step puts it back. The target must be the target document.
class DocumentHistory : public HistoryListener {
public:
    explicit DocumentHistory(Document& document) : document(document) {}

    OSErr beginStep(const ActionReference& target, std::string_view operationName) override;
    void commitStep() override;
    void rollbackStep() override;

    // Steps committed and undone so far.
    int committedSteps() const { return committed; }
    int undoneSteps() const { return undone; }

private:
    Document& document;
    std::optional<Document> saved;
    int committed = 0;
    int undone = 0;
};

} // namespace Vemra::Host
