// The sample file of each fixed sound number 0..92 in the sound folder: the game loads them
// and the starter data builder writes them, from this one table.
#pragma once

inline constexpr const char* EFFECT_SOUND_FILES[93] = {
    "smgat1.wav",   "smgat2.wav",   "smgat4.wav",   "smgat3.wav",   "mmgat1.wav",   "mmgat2.wav",
    "lggat1.wav",   "lggat2.wav",   "dryspin.wav",  "smlasr2.wav",  "smlasr3.wav",  "smlasr4.wav",
    "mdlasr2.wav",  "mdlasr4.wav",  "lglasr2.wav",  "lglasr4.wav",  "lpf.wav",      "mpfht.wav",
    "lphd.wav",     "mpf.wav",      "enemy3.wav",   "lhitp3.wav",   "72prl.wav",    "cml.wav",
    "shf.wav",      "lhite1.wav",   "lhf.wav",      "lhite3.wav",   "fml.wav",      "mortfal.wav",
    "fmie.wav",     "stml.wav",     "stme.wav",     "srflf.wav",    "fbl.wav",      "smmiss2.wav",
    "misgrnd.wav",  "supnova.wav",  "pr3f.wav",     "pr7f.wav",     "lbht.wav",     "lbhn.wav",
    "ebbs.wav",     "ebcs.wav",     "b1sy.wav",     "b4wf.wav",     "mechsma1.wav", "b2sy.wav",
    "b2wf.wav",     "b4sy.wav",     "bad05.wav",    "bad09.wav",    "exp2.wav",     "exp3.wav",
    "exp6.wav",     "bldexpl1.wav", "bad01.wav",    "bad02.wav",    "bad03.wav",    "cock01.wav",
    "w2bas.wav",    "mechsmal.wav", "q1st.wav",     "23f.wav",      "w2byb.wav",    "woy.wav",
    "hfvhs.wav",    "hfvje.wav",    "impact2.wav",  "t2r.wav",      "hhae.wav",     "htoes.wav",
    "t0es.wav",     "pboes.wav",    "st0.wav",      "nukquak.wav",  "fly2.wav",     "fly4.wav",
    "fly8.wav",     "button1.wav",  "button3.wav",  "space1.wav",   "puwepn1.wav",  "dropwpen.wav",
    "scr_wr.wav",   "compclk.wav",  "dooropen.wav", "bot1_02.wav",  "bot1_03.wav",  "bot1_11.wav",
    "bot1_06.wav",  "bot1_09.wav",  "bot1_12.wav",
};
