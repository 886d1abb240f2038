#pragma once

#include <Theme.h>

// The four columns every board row and the board header share, left to right: the line's
// identity, its signal line (the rest of the width), its figures and its actions; side
// padding and spacing Theme::Space::l.
struct BoardColumns
{
    static constexpr double identityWidth = 172;
    static constexpr double figuresWidth = 106;
    static constexpr double actionsWidth = 112;
    static constexpr double padding = Theme::Space::l;
    static constexpr double spacing = Theme::Space::l;

    double identityX = 0;
    double lineX = 0;
    double lineWidth = 0;
    double figuresX = 0;
    double actionsX = 0;

    static BoardColumns forWidth(double width)
    {
        BoardColumns c;
        c.identityX = padding;
        c.lineX = c.identityX + identityWidth + spacing;
        c.actionsX = width - padding - actionsWidth;
        c.figuresX = c.actionsX - spacing - figuresWidth;
        c.lineWidth = qMax(0.0, c.figuresX - spacing - c.lineX);
        return c;
    }
    static constexpr double minimumWidth()
    {
        return 2 * padding + identityWidth + figuresWidth + actionsWidth + 3 * spacing + 80;
    }
};
