note('load r_mod')
