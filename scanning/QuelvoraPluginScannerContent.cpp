#include "scanning/QuelvoraPluginScannerContent.h"

QuelvoraPluginScannerContent::QuelvoraPluginScannerContent (QuelvoraPluginScanner& scannerToUse)
    : scanner (scannerToUse)
{
    setSize (initialWidth, initialHeight);
}

QuelvoraPluginScannerContent::~QuelvoraPluginScannerContent() = default;
