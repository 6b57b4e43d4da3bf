#include "printing/Print.h"
#include <new>
#include <wincodec.h>
#include "foundation/Check.h"
#include "framework/Monitor.h"
#include "printing/ComRef.h"
#include "printing/PageLayout.h"
#include "printing/XpsDocument.h"
#include "printing/XpsPrinter.h"

Print::Print(ImageStore* document, PrintDialog* dialog, const wstring& jobName)
    : ownDialog(CheckAlloc(new (std::nothrow) PrintDialog())), document(document), dialog(dialog), jobName(jobName)
{
    CheckArg(document != nullptr);
    if (this->dialog == nullptr) {
        this->dialog = ownDialog.get();
    }
}

Print::~Print() = default;

void Print::Run(int unitMode)
{
    Xps::Ref<Xps::Package> package(MakePackage(unitMode));
    XpsPrinter(jobName).Print(package.get(), dialog->GetPrinterName());
}

Xps::Package* Print::MakePackage(int unitMode)
{
    PageLayout layout(SizeF(dialog->pageWidth, dialog->pageHeight));
    ComRef<IStream> ticket(dialog->GetPrintTicket(0));

    XPS_RECT physical;
    ComRef<IStream> image(document->EncodeForPrint(GUID_ContainerFormatPng, &physical));
    Size pixels = document->GetImageSize();
    SizeF imageSize = layout.Fit(PageLayout::ImageSize(
        unitMode, SizeF(static_cast<float>(pixels.cx), static_cast<float>(pixels.cy)), PrimaryRawDpi(),
        SizeF(physical.width, physical.height)));

    return XpsDocument::BuildPackage(layout, ticket.get(), image.get(), Xps::RectF{0, 0, physical.width, physical.height},
                                     imageSize);
}
