#pragma once

// Token codes of the script dialect. Single characters are their byte value;
// the reserved words come first so that a word's code is 256 plus its place.
namespace dialect {

enum Token : int {
    TK_and = 257, TK_break, TK_const, TK_continue, TK_do, TK_else, TK_elseif, TK_end,
    TK_false, TK_for, TK_function, TK_goto, TK_if, TK_in, TK_local, TK_nil, TK_not,
    TK_or, TK_repeat, TK_return, TK_then, TK_true, TK_until, TK_while,
    TK_concat, TK_dots, TK_eq, TK_ge, TK_le, TK_ne, TK_safe, TK_coalesce, TK_shl,
    TK_shr, TK_sar, TK_andand, TK_oror, TK_bangeq, TK_arrow, TK_label, TK_number,
    TK_name, TK_string, TK_eof
};

// The text that messages use for a token code above 256.
const char* tokenName(int token);

// Whether the token may stand where the grammar asks for a name.
inline bool isNameToken(int token)
{
    return token == TK_name || token == TK_goto || token == TK_const || token == TK_continue;
}

}
