note('load phone_mod')
