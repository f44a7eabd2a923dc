// The ZEP18 assembler's token codes: one list shared by the lexer, the
// keyword table and the grammar. A node's op_type is the token of its
// statement, so the numbers reach the optimiser, the encoder and the writers.
#pragma once
#include <cstdint>

#define AS_TOKENS(X) \
    X(SUBWF, 258) X(BITOP, 259) X(COND, 260) X(DB, 262) X(DF, 263) X(COMMA, 264) \
    X(MOVF, 265) X(SWAPF, 266) X(ROTATE, 267) X(MOVFF, 268) X(MOVFFL, 269) X(CALLW, 270) \
    X(ADDFSR, 271) X(PUSHPOP, 272) X(LFSR, 273) X(BRA, 274) X(BCOND, 275) X(b, 276) X(c, 277) \
    X(a, 278) X(EMPTYLETTER, 279) X(RCALL, 280) X(BTFSX, 281) X(SKIPF, 282) X(LOGWF, 283) \
    X(INCDEC, 284) X(ADDWF, 285) X(MULWF, 286) X(CPFS, 287) X(ADDULNK, 288) X(MOVSF, 289) \
    X(MOVSFL, 290) X(MOVSS, 291) X(PUSHL, 292) X(DS, 293) X(DABS, 294) X(ELSE, 295) \
    X(ENDIF, 296) X(ENDM, 297) X(END, 298) X(ELSIF, 299) X(EQU, 300) X(EXITM, 301) \
    X(EXTRN, 302) X(FILE, 303) X(FNADDR, 304) X(FNARG, 305) X(FNCALL, 306) X(FNCONF, 307) \
    X(FNINDIR, 308) X(FNROOT, 309) X(FNSIZE, 310) X(f, 311) X(FNBREAK, 312) X(FNALIGN, 313) \
    X(EXPAND, 314) X(IF, 315) X(INCLUDE, 316) X(IRP, 317) X(IRPC, 321) X(LINE, 322) \
    X(LIST, 323) X(MESSG, 324) X(GOTO, 325) X(LITOP, 326) X(LOCAL, 327) X(RETURN, 328) \
    X(CALL, 329) X(RETLW, 330) X(MOVLW, 331) X(MACRO, 332) X(NOOPND, 333) X(NUL, 334) \
    X(PAGESEL, 336) X(BANKSEL, 337) X(BANKISEL, 338) X(MOVLB, 339) X(ORG, 340) \
    X(PAGELENGTH, 341) X(PAGEWIDTH, 342) X(PSECT, 344) X(PFLAG, 345) X(PUBLIC, 346) \
    X(REPT, 347) X(SET, 349) X(SIGNAT, 350) X(SUBTITLE, 352) X(TITLE, 353) X(w, 354) \
    X(CALLSTACK, 358) X(EOL, 359) X(PROCESSOR, 360) X(MOVWF, 361) X(CLRF, 362) X(TRAP, 363) \
    X(TRET, 364) X(DBOP, 365) X(SETCNT, 366) X(GLOBAL, 367) X(COLON, 368) X(RADIX, 369) \
    X(RADIXNAME, 370) X(LNAME, 371) X(L_c, 372) X(L_t, 373) X(L_r, 374) X(L_n, 375) \
    X(L_x, 376) X(L_p, 377) X(L_on, 378) X(L_off, 379) X(TBL, 381) X(TBLX, 383) X(HASH, 384) \
    X(DOLLAR, 385) X(OPT, 386) X(ASMOPT_ONOFF, 387) X(ASMOPT_PUSHPOP, 388) X(ASMOPT, 391) \
    X(A_on, 392) X(A_off, 393) X(A_push, 394) X(A_pop, 395) X(ALIGN, 396) X(BADRAM, 397) \
    X(MAXRAM, 398) X(CONFIG, 399) X(DEBUG_SOURCE, 400) X(D_c, 401) X(D_asm, 402) \
    X(D_push, 403) X(D_pop, 404) X(ERRORLEVEL, 405) X(BANG, 406) X(E_push, 407) X(E_pop, 408) \
    X(STRING, 409) X(COMMENT, 410) X(CFGNAME411, 411) X(CFGREG, 412) X(CFGSETTING, 413) \
    X(CFGVALUE, 414) X(ANDOP, 415) X(OROP, 416) X(NOTOP, 417) X(EQUALS, 418) X(RELOP, 419) \
    X(MINUS, 420) X(PLUS, 421) X(SHIFTOP, 422) X(STAR, 423) X(MULOP, 424) X(DEFINED, 426) \
    X(UNARYFN, 427) X(TLABF, 428) X(TLABB, 429) X(INTEGER, 430) X(RBRACK, 431) \
    X(LBRACK, 432) X(LPAREN, 433) X(RPAREN, 434) X(NAME, 435) X(FLOAT, 436) X(P_reloc, 437) \
    X(P_size, 438) X(P_class, 439) X(P_space, 440) X(P_delta, 441) X(P_with, 442) \
    X(P_limit, 443) X(P_inline, 444) X(P_keep, 445) X(P_noexec, 446) X(P_optim, 447) \
    X(P_pa, 448) X(P_jump, 449) X(P_peep, 450) X(P_remove, 451) X(P_lowdata, 452) \
    X(P_group, 453) X(P_minzor, 454) X(P_codecov, 455)

enum as_token_t : uint16_t {
#define AS_TOKEN_ENUM(name, code) TK_##name = code,
    AS_TOKENS(AS_TOKEN_ENUM)
#undef AS_TOKEN_ENUM
    // A table lookup that found nothing, and no pushed-back token.
    TK_NONE = 65535,
};

// The token's name as the list gives it; null for a code not in the list.
const char *as_token_name(unsigned token);
