note('load q_mod')
