#pragma once

#include <string>

// What the tree needs of the widget built for a node. The widget library's
// widget implements it, so the tree never includes widget code.
class HtmlBoundWidget
{
public:
    // Gives the widget a fresh html id after a node was inserted under it.
    virtual void assignHtmlId() = 0;
    // The widget's html id ("html_" and a counter); the source of inherited values.
    virtual std::string getHtmlId() const = 0;

protected:
    ~HtmlBoundWidget() = default;
};
