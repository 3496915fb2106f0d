note('load b_mod')
