note('load a_mod')
