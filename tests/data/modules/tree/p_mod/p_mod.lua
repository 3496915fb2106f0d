note('load p_mod')
