#pragma once

#include "ui/widget/uiwidget.h"

#include <cstdint>
#include <string>

// Shows a text as a QR code: the code is rendered once into the widget's
// image, so the image keys (colour, fixed ratio, clipping) apply to it.
class UIQrCode : public UIWidget
{
public:
    void setCode(const std::string& code, int border);
    const std::string& getCode() const { return m_code; }
    int getCodeBorder() const { return m_codeBorder; }
    // Kept for the next setCode; the shown code stays as it is.
    void setCodeBorder(int border) { m_codeBorder = border; }

    void parseCustomStyle(const KVMLNodePtr& styleNode) override;

private:
    std::string m_code;
    int32_t m_codeBorder{ 0 };
};
